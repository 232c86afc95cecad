// Deletions of synced rows leave a tombstone so that the deletion wins over
// stale copies on other devices. The table name is spliced into the
// statement, so it must come from the fixed set below, never from user text.

import { getDb, nowIso, type SqlConnection } from "./db";

export type TombstoneKind = "host" | "group" | "key";
export type SyncedTable = "ssh_hosts" | "ssh_groups" | "ssh_keys";

const SYNCED_TABLES: ReadonlySet<string> = new Set<SyncedTable>(["ssh_hosts", "ssh_groups", "ssh_keys"]);

/** The row's sync id, or null when the row is gone or was written without one. */
export async function syncIdOf(db: SqlConnection, table: SyncedTable, id: number): Promise<string | null> {
  if (!SYNCED_TABLES.has(table)) throw new Error(`no synced table is named ${table}`);
  const rows = await db.select<{ sync_id: unknown }>(`SELECT sync_id FROM ${table} WHERE id = $1`, [id]);
  const syncId = rows[0]?.sync_id;
  return typeof syncId === "string" && syncId !== "" ? syncId : null;
}

/** Records a deletion by sync id; nothing for rows that never had one. */
export async function recordTombstone(db: SqlConnection, kind: TombstoneKind, syncId: string | null): Promise<void> {
  if (syncId === null) return;
  await db.execute("INSERT OR REPLACE INTO sync_tombstones (kind, sync_id, deleted_at) VALUES ($1, $2, $3)", [
    kind,
    syncId,
    nowIso(),
  ]);
}

export async function writeTombstone(kind: TombstoneKind, table: SyncedTable, id: number): Promise<void> {
  const db = getDb();
  await recordTombstone(db, kind, await syncIdOf(db, table, id));
}

/**
 * Runs a delete, then records its tombstone. The sync id is read first (the
 * row is gone afterwards) but written only once the delete has succeeded: a
 * tombstone for a row that still exists would make other devices drop it.
 */
export async function deleteWithTombstone(
  db: SqlConnection,
  kind: TombstoneKind,
  table: SyncedTable,
  id: number,
  runDelete: () => Promise<void>,
): Promise<void> {
  const syncId = await syncIdOf(db, table, id);
  await runDelete();
  await recordTombstone(db, kind, syncId);
}
