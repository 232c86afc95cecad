-- Secrets move out of the database into the vault. Keys and hosts are rebuilt
-- without their ciphertext and nonce columns; has_passphrase and has_password
-- say whether the vault holds a secret for the row. Create, copy, drop and
-- rename instead of DROP COLUMN so that older SQLite versions run it too.
PRAGMA foreign_keys = OFF;

CREATE TABLE ssh_keys_new (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    label TEXT NOT NULL,
    has_passphrase INTEGER NOT NULL DEFAULT 0,
    public_key TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

INSERT INTO ssh_keys_new (id, label, has_passphrase, public_key, created_at, updated_at)
    SELECT id, label, 0, public_key, created_at, updated_at FROM ssh_keys;

DROP TABLE ssh_keys;
ALTER TABLE ssh_keys_new RENAME TO ssh_keys;

CREATE TABLE ssh_hosts_new (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    label TEXT NOT NULL,
    hostname TEXT NOT NULL,
    port INTEGER NOT NULL DEFAULT 22,
    username TEXT NOT NULL,
    auth_method TEXT NOT NULL,
    has_password INTEGER NOT NULL DEFAULT 0,
    key_id INTEGER REFERENCES ssh_keys(id) ON DELETE SET NULL,
    host_fp_sha256 TEXT,
    host_key_alg TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

INSERT INTO ssh_hosts_new (id, label, hostname, port, username, auth_method, has_password,
                           key_id, host_fp_sha256, host_key_alg, created_at, updated_at)
    SELECT id, label, hostname, port, username, auth_method, 0,
           key_id, host_fp_sha256, host_key_alg, created_at, updated_at FROM ssh_hosts;

DROP TABLE ssh_hosts;
ALTER TABLE ssh_hosts_new RENAME TO ssh_hosts;

PRAGMA foreign_keys = ON;
