-- sync_id identifies a host, key or group across devices, where row ids differ.
-- Existing rows get a random 32-digit hex id; rows written without one are
-- filled by the page before it builds a sync document. Tombstones record
-- deletions so they win over stale copies; sync_meta keeps sync settings and
-- cursor state (never the WebDAV password or the passphrase).
ALTER TABLE ssh_hosts ADD COLUMN sync_id TEXT;
ALTER TABLE ssh_keys ADD COLUMN sync_id TEXT;
ALTER TABLE ssh_groups ADD COLUMN sync_id TEXT;

UPDATE ssh_hosts SET sync_id = lower(hex(randomblob(16)));
UPDATE ssh_keys SET sync_id = lower(hex(randomblob(16)));
UPDATE ssh_groups SET sync_id = lower(hex(randomblob(16)));

CREATE UNIQUE INDEX IF NOT EXISTS idx_hosts_sync_id ON ssh_hosts(sync_id);
CREATE UNIQUE INDEX IF NOT EXISTS idx_keys_sync_id ON ssh_keys(sync_id);
CREATE UNIQUE INDEX IF NOT EXISTS idx_groups_sync_id ON ssh_groups(sync_id);

CREATE TABLE IF NOT EXISTS sync_tombstones (
    kind TEXT NOT NULL,
    sync_id TEXT NOT NULL,
    deleted_at TEXT NOT NULL,
    PRIMARY KEY (kind, sync_id)
);

CREATE TABLE IF NOT EXISTS sync_meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
