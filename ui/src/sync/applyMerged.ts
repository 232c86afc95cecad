// Writing a merged document back into the database and the vault. Only
// entries that differ from this device's snapshot are written, many rows per
// statement. Every update
// and delete of an existing row is guarded by the updated_at the snapshot
// saw, so an edit the user makes while the cycle waits on the network is
// never overwritten or deleted: the guarded statement changes nothing, the
// change counter has moved, and the next cycle carries the edit.
// A null secret in the merged document means "not known", never "removed";
// removal travels as has_password / has_passphrase false.

import { flag } from "../data/addressBookRecords";
import { getDb, nowIso, type SqlConnection, type SqlValue } from "../data/db";
import {
  hostPasswordSecret,
  keyPassphraseSecret,
  keyPrivateSecret,
  secretRemove,
  secretSet,
} from "../data/secrets";
import { canonicalJson, sameEntriesInSlices } from "./canonicalJson";
import type { LocalSnapshot } from "./localSnapshot";
import type { SyncedTable } from "../data/tombstones";
import { markSyncStep } from "./cycleMarks";
import { batchesOf, textOncePerCount, valueList, valueRows } from "./rowBatches";
import {
  hasId,
  type IdMap,
  type SyncDocument,
  type SyncForwardEntry,
  type SyncGroupEntry,
  type SyncHostEntry,
  type SyncKeyEntry,
} from "./syncDocument";
import { workSlices } from "./workSlices";

async function removeQuietly(name: string): Promise<void> {
  try {
    await secretRemove(name);
  } catch {
    // A secret that cannot be removed is left behind; nothing refers to it.
  }
}

/**
 * Brings one secret to what the merge says: a known text is stored when it
 * differs, `cleared` removes it, and an unknown (null) text leaves it alone.
 */
async function reconcileSecret(name: string, next: string | null, before: string | null, cleared: boolean): Promise<void> {
  if (cleared) {
    if (before !== null) await removeQuietly(name);
  } else if (next !== null && next !== before) {
    await secretSet(name, next);
  }
}

const same = (a: unknown, b: unknown): boolean => a === b || canonicalJson(a) === canonicalJson(b);

interface WrittenRow {
  id: number;
  sync_id: string;
}

/** A snapshot row the merged document no longer holds, with the updated_at the snapshot saw. */
interface GoneRow {
  syncId: string;
  id: number;
  updatedAt: string;
}

/** The values of a batch's rows, in order, for one statement. */
function valuesOf<E>(batch: readonly E[], toRow: (item: E) => SqlValue[]): SqlValue[] {
  const values: SqlValue[] = [];
  for (const item of batch) for (const value of toRow(item)) values.push(value);
  return values;
}

const HOST_COLUMNS =
  "label, hostname, port, username, auth_method, has_password, key_id, group_id, host_fp_sha256, host_key_alg, " +
  "disable_sftp, disable_ssh, broken";
const HOST_FIELD_COUNT = 13;

/** `SET name = v.columnN, ...` for the listed columns, taken from the VALUES rows from column `first` on. */
function setFromValues(columns: string, first: number): string {
  return columns
    .split(", ")
    .map((name, i) => `${name} = v.column${first + i}`)
    .join(", ");
}

class Apply {
  changed = false;
  readonly breathe = workSlices();
  constructor(
    readonly db: SqlConnection,
    readonly merged: SyncDocument,
    readonly snap: LocalSnapshot,
  ) {}

  /** Runs a statement; true when it changed a row. */
  async write(query: string, values: SqlValue[]): Promise<boolean> {
    const { rowsAffected } = await this.db.execute(query, values);
    if (rowsAffected > 0) this.changed = true;
    return rowsAffected > 0;
  }

  /** Runs a statement ending in RETURNING; the rows it wrote. */
  async writeReturning<T>(query: string, values: SqlValue[]): Promise<T[]> {
    const rows = await this.db.select<T>(query, values);
    if (rows.length > 0) this.changed = true;
    return rows;
  }

  /** Calls `each` on every item, in slices of work: tens of thousands of items at once hold the page. */
  async forEach<E>(items: Iterable<E>, each: (item: E) => void): Promise<void> {
    for (const item of items) {
      each(item);
      await this.breathe();
    }
  }

  /**
   * Runs `statement` once per batch of `items` (given the batch's row count),
   * each batch's values made from its items as it is sent.
   */
  async writeRows<E>(
    items: readonly E[],
    toRow: (item: E) => SqlValue[],
    valuesPerRow: number,
    statement: (count: number) => string,
  ): Promise<void> {
    const text = textOncePerCount(statement);
    for (const batch of batchesOf(items, valuesPerRow)) {
      await this.write(text(batch.length), valuesOf(batch, toRow));
      await this.breathe();
    }
  }

  /** As writeRows for a statement ending in RETURNING: `onRow` is handed each row written, batch by batch. */
  async writeRowsReturning<T, E>(
    items: readonly E[],
    toRow: (item: E) => SqlValue[],
    valuesPerRow: number,
    statement: (count: number) => string,
    onRow: (row: T) => void,
  ): Promise<void> {
    const text = textOncePerCount(statement);
    for (const batch of batchesOf(items, valuesPerRow)) {
      const rows = await this.writeReturning<T>(text(batch.length), valuesOf(batch, toRow));
      await this.forEach(rows, onRow);
    }
  }

  /** Runs `statement` with the ids of `items` in lists of at most a statement's worth. */
  async writeForIds<E>(items: readonly E[], idOf: (item: E) => number, statement: (list: string) => string): Promise<void> {
    await this.writeRows(items, (item) => [idOf(item)], 1, (count) => statement(valueList(count)));
  }

  /** Deletes the rows whose id and updated_at are still the ones listed; the ids it deleted. */
  async deleteUnchanged(table: SyncedTable, seen: readonly GoneRow[]): Promise<Set<number>> {
    const deleted = new Set<number>();
    await this.writeRowsReturning<{ id: number }, GoneRow>(
      seen,
      (row) => [row.id, row.updatedAt],
      2,
      // Joined rather than matched as pairs, so each row is found by its id instead of a scan of the table.
      (count) =>
        `DELETE FROM ${table} WHERE id IN (SELECT t.id FROM (VALUES ${valueRows(count, 2)}) AS v ` +
        `JOIN ${table} t ON t.id = v.column1 AND t.updated_at = v.column2) RETURNING id`,
      (row) => deleted.add(row.id),
    );
    return deleted;
  }

  /** Every snapshot row of a kind the merged document no longer holds. */
  async gone<T extends { updated_at: string }>(
    ids: Map<string, number>,
    local: IdMap<T>,
    merged: IdMap<T>,
  ): Promise<GoneRow[]> {
    const out: GoneRow[] = [];
    await this.forEach(ids, ([syncId, id]) => {
      if (!hasId(merged, syncId)) out.push({ syncId, id, updatedAt: local[syncId].updated_at });
    });
    return out;
  }

  /** Removes what sync deleted from the map of the kind's rows; the rows deleted. */
  async forget(ids: Map<string, number>, gone: readonly GoneRow[], deleted: Set<number>): Promise<GoneRow[]> {
    const out: GoneRow[] = [];
    await this.forEach(gone, (row) => {
      if (!deleted.has(row.id)) return;
      ids.delete(row.syncId);
      out.push(row);
    });
    return out;
  }

  async removeGone<T extends { updated_at: string }>(
    table: SyncedTable,
    ids: Map<string, number>,
    local: IdMap<T>,
    merged: IdMap<T>,
  ): Promise<GoneRow[]> {
    const gone = await this.gone(ids, local, merged);
    return this.forget(ids, gone, await this.deleteUnchanged(table, gone));
  }

  async removeGoneHosts(): Promise<void> {
    const { hostIdBySync, doc } = this.snap;
    const deleted = await this.removeGone("ssh_hosts", hostIdBySync, doc.hosts, this.merged.hosts);
    await this.writeForIds(deleted, (row) => row.id, (list) => `DELETE FROM ssh_port_forwards WHERE host_id IN (${list})`);
    // The vault holds a password only where the row says so.
    for (const row of deleted) {
      if (doc.hosts[row.syncId].has_password) await removeQuietly(hostPasswordSecret(row.id));
      await this.breathe();
    }
  }

  async removeGoneKeys(): Promise<void> {
    const { keyIdBySync, doc } = this.snap;
    const deleted = await this.removeGone("ssh_keys", keyIdBySync, doc.keys, this.merged.keys);
    await this.writeForIds(deleted, (row) => row.id, (list) => `UPDATE ssh_hosts SET key_id = NULL WHERE key_id IN (${list})`);
    for (const { id } of deleted) {
      await removeQuietly(keyPrivateSecret(id));
      await removeQuietly(keyPassphraseSecret(id));
    }
  }

  async removeGoneGroups(): Promise<void> {
    const { groupIdBySync, doc } = this.snap;
    const deleted = await this.removeGone("ssh_groups", groupIdBySync, doc.groups, this.merged.groups);
    const id = (row: GoneRow) => row.id;
    await this.writeForIds(deleted, id, (list) => `UPDATE ssh_groups SET parent_id = NULL WHERE parent_id IN (${list})`);
    await this.writeForIds(deleted, id, (list) => `UPDATE ssh_hosts SET group_id = NULL WHERE group_id IN (${list})`);
  }

  async applyKey(syncId: string, entry: SyncKeyEntry): Promise<void> {
    const local = hasId(this.snap.doc.keys, syncId) ? this.snap.doc.keys[syncId] : undefined;
    if (local && same(local, entry)) return;
    const broken = flag(entry.private_key === null);
    const fields = [entry.label, flag(entry.has_passphrase), entry.public_key, broken];
    let id: number | null;
    if (!local) {
      id = await this.insert(
        "INSERT OR IGNORE INTO ssh_keys (label, has_passphrase, public_key, broken, sync_id, created_at, updated_at) " +
          "VALUES ($1, $2, $3, $4, $5, $6, $7)",
        [...fields, syncId, entry.created_at, entry.updated_at],
      );
      if (id === null) return;
      this.snap.keyIdBySync.set(syncId, id);
    } else {
      id = this.snap.keyIdBySync.get(syncId)!;
      const updated = await this.write(
        "UPDATE ssh_keys SET label = $1, has_passphrase = $2, public_key = $3, broken = $4, created_at = $5, " +
          "updated_at = $6 WHERE id = $7 AND updated_at = $8",
        [...fields, entry.created_at, entry.updated_at, id, local.updated_at],
      );
      if (!updated) return;
    }
    await reconcileSecret(keyPrivateSecret(id), entry.private_key, local?.private_key ?? null, false);
    await reconcileSecret(keyPassphraseSecret(id), entry.passphrase, local?.passphrase ?? null, !entry.has_passphrase);
  }

  async insert(query: string, values: SqlValue[]): Promise<number | null> {
    const { rowsAffected, lastInsertId } = await this.db.execute(query, values);
    if (rowsAffected === 0 || !lastInsertId) return null;
    this.changed = true;
    return lastInsertId;
  }

  /** The merged entries of one kind that differ from this device's, split into new ones and changed ones. */
  async differing<T>(local: IdMap<T>, merged: IdMap<T>): Promise<{ added: [string, T][]; changed: [string, T, T][] }> {
    const added: [string, T][] = [];
    const changed: [string, T, T][] = [];
    await this.forEach(Object.keys(merged), (syncId) => {
      const entry = merged[syncId];
      if (!hasId(local, syncId)) added.push([syncId, entry]);
      else if (!same(local[syncId], entry)) changed.push([syncId, entry, local[syncId]]);
    });
    return { added, changed };
  }

  /** First pass: every group exists with its own fields; the sync ids written. Parents follow once all exist. */
  async applyGroups(): Promise<string[]> {
    const { added, changed } = await this.differing(this.snap.doc.groups, this.merged.groups);
    const written: string[] = [];
    await this.writeRowsReturning<WrittenRow, [string, SyncGroupEntry]>(
      added,
      ([syncId, e]) => [e.label, null, 0, flag(e.hidden), syncId, e.created_at, e.updated_at],
      7,
      (count) =>
        "INSERT OR IGNORE INTO ssh_groups (label, parent_id, open, hidden, sync_id, created_at, updated_at) " +
        `VALUES ${valueRows(count, 7)} RETURNING id, sync_id`,
      (row) => {
        this.snap.groupIdBySync.set(row.sync_id, row.id);
        written.push(row.sync_id);
      },
    );
    await this.writeRowsReturning<WrittenRow, [string, SyncGroupEntry, SyncGroupEntry]>(
      changed,
      ([syncId, e, local]) => [
        this.snap.groupIdBySync.get(syncId)!,
        e.label,
        flag(e.hidden),
        e.created_at,
        e.updated_at,
        local.updated_at,
      ],
      6,
      (count) =>
        `UPDATE ssh_groups SET ${setFromValues("label, hidden, created_at, updated_at", 2)} ` +
        `FROM (VALUES ${valueRows(count, 6)}) AS v WHERE ssh_groups.id = v.column1 AND ssh_groups.updated_at = v.column6 ` +
        "RETURNING id, sync_id",
      (row) => written.push(row.sync_id),
    );
    return written;
  }

  async applyGroupParents(written: string[]): Promise<void> {
    const ids = this.snap.groupIdBySync;
    await this.writeRows(
      written,
      (syncId) => {
        const entry = this.merged.groups[syncId];
        const parentId = entry.parent === null ? null : (ids.get(entry.parent) ?? null);
        return [ids.get(syncId)!, parentId, entry.updated_at];
      },
      3,
      (count) =>
        `UPDATE ssh_groups SET parent_id = v.column2 FROM (VALUES ${valueRows(count, 3)}) AS v ` +
        "WHERE ssh_groups.id = v.column1 AND ssh_groups.updated_at = v.column3",
    );
  }

  hostFields(entry: SyncHostEntry): SqlValue[] {
    const keyId = entry.key === null ? null : (this.snap.keyIdBySync.get(entry.key) ?? null);
    const groupId = entry.group === null ? null : (this.snap.groupIdBySync.get(entry.group) ?? null);
    const broken = entry.auth_method === "password" && entry.has_password && entry.password === null;
    return [
      entry.label,
      entry.hostname,
      entry.port,
      entry.username,
      entry.auth_method,
      flag(entry.has_password),
      keyId,
      groupId,
      entry.host_fp_sha256,
      entry.host_key_alg,
      flag(entry.disable_sftp),
      flag(entry.disable_ssh),
      flag(broken),
    ];
  }

  async applyHosts(): Promise<void> {
    const { added, changed } = await this.differing(this.snap.doc.hosts, this.merged.hosts);
    const written: WrittenRow[] = [];
    await this.writeRowsReturning<WrittenRow, [string, SyncHostEntry]>(
      added,
      ([syncId, e]) => [...this.hostFields(e), syncId, e.created_at, e.updated_at],
      HOST_FIELD_COUNT + 3,
      (count) =>
        `INSERT OR IGNORE INTO ssh_hosts (${HOST_COLUMNS}, sync_id, created_at, updated_at) ` +
        `VALUES ${valueRows(count, HOST_FIELD_COUNT + 3)} RETURNING id, sync_id`,
      (row) => {
        this.snap.hostIdBySync.set(row.sync_id, row.id);
        written.push(row);
      },
    );
    await this.writeRowsReturning<WrittenRow, [string, SyncHostEntry, SyncHostEntry]>(
      changed,
      ([syncId, e, local]) => [
        this.snap.hostIdBySync.get(syncId)!,
        ...this.hostFields(e),
        e.created_at,
        e.updated_at,
        local.updated_at,
      ],
      HOST_FIELD_COUNT + 4,
      (count) =>
        `UPDATE ssh_hosts SET ${setFromValues(`${HOST_COLUMNS}, created_at, updated_at`, 2)} ` +
        `FROM (VALUES ${valueRows(count, HOST_FIELD_COUNT + 4)}) AS v ` +
        `WHERE ssh_hosts.id = v.column1 AND ssh_hosts.updated_at = v.column${HOST_FIELD_COUNT + 4} RETURNING id, sync_id`,
      (row) => written.push(row),
    );
    await this.replaceForwards(written);
    for (const row of written) {
      const entry = this.merged.hosts[row.sync_id];
      const local = hasId(this.snap.doc.hosts, row.sync_id) ? this.snap.doc.hosts[row.sync_id] : undefined;
      await reconcileSecret(hostPasswordSecret(row.id), entry.password, local?.password ?? null, !entry.has_password);
      await this.breathe();
    }
  }

  forwardsDiffer(syncId: string): boolean {
    if (!hasId(this.snap.doc.hosts, syncId)) return true;
    return !same(this.snap.doc.hosts[syncId].forwards, this.merged.hosts[syncId].forwards);
  }

  /** Rewrites the forwards of the written hosts whose forwards changed, all with one creation time. */
  async replaceForwards(written: readonly WrittenRow[]): Promise<void> {
    const hosts: WrittenRow[] = [];
    const forwards: [number, SyncForwardEntry][] = [];
    await this.forEach(written, (host) => {
      if (!this.forwardsDiffer(host.sync_id)) return;
      hosts.push(host);
      for (const f of this.merged.hosts[host.sync_id].forwards) forwards.push([host.id, f]);
    });
    await this.writeForIds(hosts, (host) => host.id, (list) => `DELETE FROM ssh_port_forwards WHERE host_id IN (${list})`);
    const createdAt = nowIso();
    await this.writeRows(
      forwards,
      ([hostId, f]) => [hostId, f.kind, f.bind_host, f.bind_port, f.target_host, f.target_port, flag(f.enabled), createdAt],
      8,
      (count) =>
        "INSERT INTO ssh_port_forwards (host_id, kind, bind_host, bind_port, target_host, target_port, enabled, created_at) " +
        `VALUES ${valueRows(count, 8)}`,
    );
  }

  /**
   * Upserts the merged tombstones and deletes only those the snapshot held
   * that the merge dropped; one recorded during the cycle stays.
   */
  async applyTombstones(): Promise<void> {
    const merged = this.merged.tombstones;
    const seen = this.snap.doc.tombstones;
    if (await sameEntriesInSlices(merged, seen, this.breathe)) return;
    const dropped: string[] = [];
    await this.forEach(Object.keys(seen), (name) => {
      if (!hasId(merged, name)) dropped.push(name);
    });
    await this.writeRows(
      dropped,
      (name) => [...splitName(name), seen[name]],
      3,
      (count) =>
        `DELETE FROM sync_tombstones WHERE rowid IN (SELECT t.rowid FROM (VALUES ${valueRows(count, 3)}) AS v ` +
        "JOIN sync_tombstones t ON t.kind = v.column1 AND t.sync_id = v.column2 AND t.deleted_at = v.column3)",
    );
    const recorded: string[] = [];
    await this.forEach(Object.keys(merged), (name) => {
      if (!hasId(seen, name) || seen[name] !== merged[name]) recorded.push(name);
    });
    await this.writeRows(
      recorded,
      (name) => [...splitName(name), merged[name]],
      3,
      (count) => `INSERT OR REPLACE INTO sync_tombstones (kind, sync_id, deleted_at) VALUES ${valueRows(count, 3)}`,
    );
  }
}

function splitName(name: string): [string, string] {
  const colon = name.indexOf(":");
  return [name.slice(0, colon), name.slice(colon + 1)];
}

/** True when any row, secret or tombstone was written or deleted. */
export async function applyMergedDocument(merged: SyncDocument, snap: LocalSnapshot): Promise<boolean> {
  const apply = new Apply(getDb(), merged, snap);
  await apply.removeGoneHosts();
  await apply.removeGoneKeys();
  await apply.removeGoneGroups();
  markSyncStep("gone-removed");
  for (const [syncId, entry] of Object.entries(merged.keys)) {
    await apply.applyKey(syncId, entry);
    await apply.breathe();
  }
  markSyncStep("keys-applied");
  await apply.applyGroupParents(await apply.applyGroups());
  markSyncStep("groups-applied");
  await apply.applyHosts();
  markSyncStep("hosts-applied");
  await apply.applyTombstones();
  return apply.changed;
}
