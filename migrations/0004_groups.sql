-- Host groups, nested to any depth; a NULL parent_id is a top-level group and
-- a NULL group_id an ungrouped host. The page re-parents rows itself on delete.
CREATE TABLE IF NOT EXISTS ssh_groups (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    label TEXT NOT NULL,
    parent_id INTEGER REFERENCES ssh_groups(id) ON DELETE CASCADE,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_groups_parent ON ssh_groups(parent_id);

ALTER TABLE ssh_hosts ADD COLUMN group_id INTEGER REFERENCES ssh_groups(id) ON DELETE SET NULL;

CREATE INDEX IF NOT EXISTS idx_hosts_group ON ssh_hosts(group_id);
