-- Saved pane layouts. tree_json is the page's portable pane tree without
-- runtime ids; rows refer to local host ids and are not synced.
CREATE TABLE IF NOT EXISTS saved_workspaces (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    label TEXT NOT NULL,
    tree_json TEXT NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
