// The address book's statements: hosts, groups, keys and port forwards, read
// fresh on every call (no cache). Every new synced row gets a sync id, every
// change stamps updated_at, every delete leaves a tombstone, and every change
// to synced data calls the data-change listener once its statements are done.
// Foreign keys are not enforced on the page's connection, so the cascades
// are statements here.

import {
  FORWARD_FLAGS,
  GROUP_FLAGS,
  HOST_FLAGS,
  KEY_FLAGS,
  flag,
  optional,
  rowRef,
  withFlags,
  type GroupInput,
  type GroupRecord,
  type HostInput,
  type HostRecord,
  type KeyInput,
  type KeyRecord,
  type PortForwardInput,
  type PortForwardRecord,
} from "./addressBookRecords";
import { getDb, newSyncId, notifyDataChanged, nowIso, type SqlConnection, type SqlValue } from "./db";
import { deleteWithTombstone } from "./tombstones";

// The views put their own "Save failed: " before these.
export const SAVE_NO_ID = "the database returned no id";
export const SAVE_HOST_GONE = "this host no longer exists";
export const SAVE_FORWARD_GONE = "this port forward no longer exists";

/**
 * Runs an insert and hands back the new row id. A reply without a usable id
 * fails the save: callers file secrets and child rows under that id.
 */
async function insert(db: SqlConnection, query: string, values: SqlValue[]): Promise<number> {
  const { lastInsertId } = await db.execute(query, values);
  if (!Number.isInteger(lastInsertId) || lastInsertId <= 0) throw new Error(SAVE_NO_ID);
  return lastInsertId;
}

/**
 * A new row's id is written back into the input, so that retrying the same
 * input after a later step failed updates that row instead of adding another.
 */
function remember(input: { id?: number | null }, id: number): number {
  input.id = id;
  return id;
}

function isNew(input: { id?: number | null }): boolean {
  return input.id === null || input.id === undefined;
}

// ---- hosts ----

const HOST_SELECT =
  "SELECT h.id, h.label, h.hostname, h.port, h.username, h.auth_method, h.has_password, h.key_id, " +
  "k.label AS key_label, h.host_fp_sha256, h.host_key_alg, h.group_id, h.broken, h.disable_sftp, h.disable_ssh, " +
  "h.created_at, h.updated_at FROM ssh_hosts h LEFT JOIN ssh_keys k ON k.id = h.key_id";

/** Rows in one reply of the host list: its text in the UI process and its parse in the page stay small. */
export const HOST_PAGE_ROWS = 2_000;

// Label order, the id breaking ties, so a page can start right after the last row of the one before.
const HOST_ORDER = "ORDER BY h.label COLLATE NOCASE, h.id LIMIT $1";
const AFTER_HOST = "WHERE h.label COLLATE NOCASE > $2 OR (h.label COLLATE NOCASE = $2 AND h.id > $3)";

/** One page of hosts in label order: the first, or the one right after `last`. */
export async function readHostPage(last: HostRecord | undefined, limit: number): Promise<HostRecord[]> {
  const db = getDb();
  const rows = last
    ? await db.select(`${HOST_SELECT} ${AFTER_HOST} ${HOST_ORDER}`, [limit, last.label, last.id])
    : await db.select(`${HOST_SELECT} ${HOST_ORDER}`, [limit]);
  return rows.map((row) => withFlags<HostRecord>(row, HOST_FLAGS));
}

/**
 * Every host in label order, read a page at a time; `onPage` is handed the
 * rows read so far after each page (the first `firstPage` rows long), so a
 * list can show its first screen before the rest arrives, and the next page
 * is asked for once what it returns has settled. `firstRows` is that first
 * page when it was asked for already. A host renamed between two pages is
 * listed once.
 */
export async function listHosts(
  onPage?: (soFar: readonly HostRecord[]) => void | Promise<void>,
  firstPage = HOST_PAGE_ROWS,
  firstRows?: Promise<HostRecord[]>,
): Promise<HostRecord[]> {
  const all: HostRecord[] = [];
  const seen = new Set<number>();
  for (let limit = firstPage; ; limit = HOST_PAGE_ROWS) {
    const rows = all.length === 0 && firstRows ? await firstRows : await readHostPage(all.at(-1), limit);
    for (const host of rows) {
      if (seen.has(host.id)) continue;
      seen.add(host.id);
      all.push(host);
    }
    const shown = onPage?.(all);
    if (rows.length < limit) return all;
    await shown;
  }
}

export async function getHost(id: number): Promise<HostRecord | null> {
  const rows = await getDb().select(`${HOST_SELECT} WHERE h.id = $1`, [id]);
  return rows.length ? withFlags<HostRecord>(rows[0], HOST_FLAGS) : null;
}

function hostFields(h: HostInput): SqlValue[] {
  return [
    h.label,
    h.hostname,
    h.port,
    h.username,
    h.auth_method,
    flag(h.has_password),
    rowRef(h.key_id),
    rowRef(h.group_id),
    flag(h.disable_sftp),
    flag(h.disable_ssh),
  ];
}

export async function saveHost(host: HostInput): Promise<number> {
  const db = getDb();
  const now = nowIso();
  let id: number;
  if (isNew(host)) {
    id = await insert(
      db,
      "INSERT INTO ssh_hosts (label, hostname, port, username, auth_method, has_password, key_id, group_id, " +
        "disable_sftp, disable_ssh, broken, sync_id, created_at, updated_at) " +
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, 0, $11, $12, $13)",
      [...hostFields(host), newSyncId(), now, now],
    );
    remember(host, id);
  } else {
    id = host.id as number;
    const { rowsAffected } = await db.execute(
      "UPDATE ssh_hosts SET label = $1, hostname = $2, port = $3, username = $4, auth_method = $5, " +
        "has_password = $6, key_id = $7, group_id = $8, disable_sftp = $9, disable_ssh = $10, broken = 0, " +
        "updated_at = $11 WHERE id = $12",
      [...hostFields(host), now, id],
    );
    if (rowsAffected === 0) throw new Error(SAVE_HOST_GONE);
  }
  notifyDataChanged();
  return id;
}

export async function duplicateHost(source: HostRecord): Promise<number> {
  const copy: HostInput = {
    id: null,
    label: `${source.label} (copy)`,
    hostname: source.hostname,
    port: source.port,
    username: source.username,
    auth_method: source.auth_method,
    has_password: source.has_password,
    key_id: source.key_id,
    group_id: source.group_id,
    disable_sftp: source.disable_sftp,
    disable_ssh: source.disable_ssh,
  };
  const id = await saveHost(copy);
  for (const forward of await listPortForwards(source.id)) {
    await savePortForward({ ...forward, id: null, host_id: id });
  }
  return id;
}

export async function clearHostPassword(id: number): Promise<void> {
  await getDb().execute("UPDATE ssh_hosts SET has_password = 0, broken = 0, updated_at = $1 WHERE id = $2", [
    nowIso(),
    id,
  ]);
  notifyDataChanged();
}

export async function markHostPasswordSaved(id: number): Promise<void> {
  await getDb().execute("UPDATE ssh_hosts SET has_password = 1, broken = 0, updated_at = $1 WHERE id = $2", [
    nowIso(),
    id,
  ]);
  notifyDataChanged();
}

export async function deleteHost(id: number): Promise<void> {
  const db = getDb();
  await deleteWithTombstone(db, "host", "ssh_hosts", id, async () => {
    await db.execute("DELETE FROM ssh_port_forwards WHERE host_id = $1", [id]);
    await db.execute("DELETE FROM ssh_hosts WHERE id = $1", [id]);
  });
  notifyDataChanged();
}

export async function setHostFingerprint(id: number, fingerprint: string, algorithm: string): Promise<void> {
  await getDb().execute("UPDATE ssh_hosts SET host_fp_sha256 = $1, host_key_alg = $2, updated_at = $3 WHERE id = $4", [
    fingerprint,
    algorithm,
    nowIso(),
    id,
  ]);
  notifyDataChanged();
}

export async function clearHostFingerprint(id: number): Promise<void> {
  await getDb().execute(
    "UPDATE ssh_hosts SET host_fp_sha256 = NULL, host_key_alg = NULL, updated_at = $1 WHERE id = $2",
    [nowIso(), id],
  );
  notifyDataChanged();
}

/** Stamps the host; answers how many rows changed (0 when the host is gone). */
export async function touchHost(id: number): Promise<number> {
  const { rowsAffected } = await getDb().execute("UPDATE ssh_hosts SET updated_at = $1 WHERE id = $2", [nowIso(), id]);
  return rowsAffected;
}

// ---- groups ----

export async function listGroups(): Promise<GroupRecord[]> {
  const rows = await getDb().select(
    "SELECT id, label, parent_id, open, hidden, created_at, updated_at FROM ssh_groups ORDER BY label COLLATE NOCASE",
  );
  return rows.map((r) => withFlags<GroupRecord>(r, GROUP_FLAGS));
}

export async function saveGroup(group: GroupInput): Promise<number> {
  const db = getDb();
  const now = nowIso();
  let id: number;
  if (isNew(group)) {
    id = await insert(
      db,
      "INSERT INTO ssh_groups (label, parent_id, sync_id, created_at, updated_at) VALUES ($1, $2, $3, $4, $5)",
      [group.label, rowRef(group.parent_id), newSyncId(), now, now],
    );
    remember(group, id);
  } else {
    id = group.id as number;
    await db.execute("UPDATE ssh_groups SET label = $1, parent_id = $2, updated_at = $3 WHERE id = $4", [
      group.label,
      rowRef(group.parent_id),
      now,
      id,
    ]);
  }
  notifyDataChanged();
  return id;
}

/** The expanded state is device-local: no timestamp, no sync. */
export async function setGroupOpen(id: number, open: boolean): Promise<void> {
  await getDb().execute("UPDATE ssh_groups SET open = $1 WHERE id = $2", [flag(open), id]);
}

export async function setGroupHidden(id: number, hidden: boolean): Promise<void> {
  await getDb().execute("UPDATE ssh_groups SET hidden = $1, updated_at = $2 WHERE id = $3", [flag(hidden), nowIso(), id]);
  notifyDataChanged();
}

/** Child groups and hosts move up to the deleted group's parent; deeper rows keep theirs. */
export async function deleteGroup(id: number): Promise<void> {
  const db = getDb();
  const rows = await db.select<{ parent_id: number | null }>("SELECT parent_id FROM ssh_groups WHERE id = $1", [id]);
  if (rows.length === 0) return;
  const parent = rows[0].parent_id ?? null;
  const now = nowIso();
  await deleteWithTombstone(db, "group", "ssh_groups", id, async () => {
    await db.execute("UPDATE ssh_groups SET parent_id = $1, updated_at = $2 WHERE parent_id = $3", [parent, now, id]);
    await db.execute("UPDATE ssh_hosts SET group_id = $1, updated_at = $2 WHERE group_id = $3", [parent, now, id]);
    await db.execute("DELETE FROM ssh_groups WHERE id = $1", [id]);
  });
  notifyDataChanged();
}

// ---- keys ----

const KEY_SELECT = "SELECT id, label, has_passphrase, public_key, broken, created_at, updated_at FROM ssh_keys";

export async function listKeys(): Promise<KeyRecord[]> {
  const rows = await getDb().select(`${KEY_SELECT} ORDER BY label COLLATE NOCASE`);
  return rows.map((r) => withFlags<KeyRecord>(r, KEY_FLAGS));
}

export async function getKey(id: number): Promise<KeyRecord | null> {
  const rows = await getDb().select(`${KEY_SELECT} WHERE id = $1`, [id]);
  return rows.length ? withFlags<KeyRecord>(rows[0], KEY_FLAGS) : null;
}

export async function saveKey(key: KeyInput): Promise<number> {
  const db = getDb();
  const now = nowIso();
  const fields: SqlValue[] = [key.label, flag(key.has_passphrase), optional(key.public_key)];
  let id: number;
  if (isNew(key)) {
    id = await insert(
      db,
      "INSERT INTO ssh_keys (label, has_passphrase, public_key, broken, sync_id, created_at, updated_at) " +
        "VALUES ($1, $2, $3, 0, $4, $5, $6)",
      [...fields, newSyncId(), now, now],
    );
    remember(key, id);
  } else {
    id = key.id as number;
    await db.execute(
      "UPDATE ssh_keys SET label = $1, has_passphrase = $2, public_key = $3, broken = 0, updated_at = $4 WHERE id = $5",
      [...fields, now, id],
    );
  }
  notifyDataChanged();
  return id;
}

export async function markKeyPassphraseSaved(id: number): Promise<void> {
  await getDb().execute("UPDATE ssh_keys SET has_passphrase = 1, broken = 0, updated_at = $1 WHERE id = $2", [
    nowIso(),
    id,
  ]);
  notifyDataChanged();
}

/** Hosts that used the key are left with no key. */
export async function deleteKey(id: number): Promise<void> {
  const db = getDb();
  await deleteWithTombstone(db, "key", "ssh_keys", id, async () => {
    await db.execute("UPDATE ssh_hosts SET key_id = NULL, updated_at = $1 WHERE key_id = $2", [nowIso(), id]);
    await db.execute("DELETE FROM ssh_keys WHERE id = $1", [id]);
  });
  notifyDataChanged();
}

// ---- port forwards (a change to a forward is a change of its host) ----

export async function listPortForwards(hostId: number): Promise<PortForwardRecord[]> {
  const rows = await getDb().select(
    "SELECT id, host_id, kind, bind_host, bind_port, target_host, target_port, enabled FROM ssh_port_forwards " +
      "WHERE host_id = $1 ORDER BY id",
    [hostId],
  );
  return rows.map((r) => withFlags<PortForwardRecord>(r, FORWARD_FLAGS));
}

export async function savePortForward(forward: PortForwardInput): Promise<number> {
  const db = getDb();
  const fields: SqlValue[] = [
    forward.kind,
    forward.bind_host,
    forward.bind_port,
    optional(forward.target_host),
    optional(forward.target_port),
    flag(forward.enabled),
  ];
  const inserting = isNew(forward);
  let id: number;
  if (inserting) {
    id = await insert(
      db,
      "INSERT INTO ssh_port_forwards (host_id, kind, bind_host, bind_port, target_host, target_port, enabled, " +
        "created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
      [forward.host_id, ...fields, nowIso()],
    );
    remember(forward, id);
  } else {
    id = forward.id as number;
    const { rowsAffected } = await db.execute(
      "UPDATE ssh_port_forwards SET kind = $1, bind_host = $2, bind_port = $3, target_host = $4, target_port = $5, " +
        "enabled = $6 WHERE id = $7",
      [...fields, id],
    );
    if (rowsAffected === 0) throw new Error(SAVE_FORWARD_GONE);
  }
  if ((await touchHost(forward.host_id)) === 0) {
    // The host went away meanwhile: a forward of no host is never read again.
    await db.execute("DELETE FROM ssh_port_forwards WHERE id = $1", [id]);
    if (inserting) forward.id = null;
    throw new Error(SAVE_HOST_GONE);
  }
  notifyDataChanged();
  return id;
}

export async function deletePortForward(id: number): Promise<void> {
  const db = getDb();
  await db.execute(
    "UPDATE ssh_hosts SET updated_at = $1 WHERE id = (SELECT host_id FROM ssh_port_forwards WHERE id = $2)",
    [nowIso(), id],
  );
  await db.execute("DELETE FROM ssh_port_forwards WHERE id = $1", [id]);
  notifyDataChanged();
}

// ---- lost secrets ----

/**
 * Marks the rows whose vault secret is gone: password hosts with a saved
 * password, and every key. Not a user change: no timestamp, no sync.
 */
/** The rows whose secrets are lost; see markQuarantined. */
export interface LostSecretRows {
  hostIds: number[];
  keyIds: number[];
}

/**
 * Flags the rows whose secrets were lost with the vault: password hosts with
 * a saved password, and keys; `only` narrows it to the given rows (of those
 * kinds). Neither updated_at nor the change listener is touched, so the
 * marking starts no sync.
 */
export async function markQuarantined(only?: LostSecretRows): Promise<void> {
  const db = getDb();
  const lostHost = "UPDATE ssh_hosts SET broken = 1 WHERE auth_method = 'password' AND has_password = 1";
  if (!only) {
    await db.execute(lostHost);
    await db.execute("UPDATE ssh_keys SET broken = 1");
    return;
  }
  for (const id of only.hostIds) await db.execute(`${lostHost} AND id = $1`, [id]);
  for (const id of only.keyIds) await db.execute("UPDATE ssh_keys SET broken = 1 WHERE id = $1", [id]);
}
