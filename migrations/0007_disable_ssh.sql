-- disable_ssh = 1: the host is used for SFTP only; no shell channel is opened.
ALTER TABLE ssh_hosts ADD COLUMN disable_ssh INTEGER NOT NULL DEFAULT 0;
