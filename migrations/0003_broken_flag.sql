-- broken = 1 marks a host or key whose vault secret was lost (for example when
-- the vault snapshot was set aside); the user must enter the secret again.
ALTER TABLE ssh_hosts ADD COLUMN broken INTEGER NOT NULL DEFAULT 0;
ALTER TABLE ssh_keys ADD COLUMN broken INTEGER NOT NULL DEFAULT 0;
