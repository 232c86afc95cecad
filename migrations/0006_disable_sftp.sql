-- disable_sftp = 1: connecting opens no SFTP session and the file panel stays hidden.
ALTER TABLE ssh_hosts ADD COLUMN disable_sftp INTEGER NOT NULL DEFAULT 0;
