-- open: the group is expanded in the sidebar tree and stays so across restarts.
-- hidden: the group and its subtree are concealed while the sidebar is locked.
ALTER TABLE ssh_groups ADD COLUMN open INTEGER NOT NULL DEFAULT 0;
ALTER TABLE ssh_groups ADD COLUMN hidden INTEGER NOT NULL DEFAULT 0;
