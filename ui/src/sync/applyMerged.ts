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
import { canonicalJson } from "./canonicalJson";
import type { LocalSnapshot } from "./localSnapshot";
import type { SyncedTable } from "../data/tombstones";
import { batchesOf, flatRows, valueList, valueRows } from "./rowBatches";
import {
  hasId,
  type IdMap,
  type SyncDocument,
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

  /** Runs `statement` once per batch of `rows`; `statement` is given the batch's row count. */
  async writeRows(rows: SqlValue[][], valuesPerRow: number, statement: (count: number) => string): Promise<void> {
    for (const batch of batchesOf(rows, valuesPerRow)) await this.write(statement(batch.length), flatRows(batch));
  }

  async writeRowsReturning<T>(
    rows: SqlValue[][],
    valuesPerRow: number,
    statement: (count: number) => string,
  ): Promise<T[]> {
    return this.writeMadeRowsReturning<T, SqlValue[]>(rows, (row) => row, valuesPerRow, statement);
  }

  /**
   * As writeRowsReturning, with each batch's rows made from `items` as the
   * batch is sent: made all at once, tens of thousands of rows hold the page.
   */
  async writeMadeRowsReturning<T, E>(
    items: readonly E[],
    toRow: (item: E) => SqlValue[],
    valuesPerRow: number,
    statement: (count: number) => string,
  ): Promise<T[]> {
    const out: T[] = [];
    for (const batch of batchesOf(items, valuesPerRow)) {
      const values: SqlValue[] = [];
      for (const item of batch) for (const value of toRow(item)) values.push(value);
      for (const row of await this.writeReturning<T>(statement(batch.length), values)) out.push(row);
    }
    return out;
  }

  /** Runs `statement` with the ids in lists of at most a statement's worth. */
  async writeForIds(ids: number[], statement: (list: string) => string): Promise<void> {
    for (const batch of batchesOf(ids, 1)) await this.write(statement(valueList(batch.length)), batch);
  }

  /** Deletes the rows whose id and updated_at are still the ones listed; the ids it deleted. */
  async deleteUnchanged(table: SyncedTable, seen: [number, string][]): Promise<number[]> {
    const deleted = await this.writeRowsReturning<{ id: number }>(
      seen,
      2,
      // Joined rather than matched as pairs, so each row is found by its id instead of a scan of the table.
      (count) =>
        `DELETE FROM ${table} WHERE id IN (SELECT t.id FROM (VALUES ${valueRows(count, 2)}) AS v ` +
        `JOIN ${table} t ON t.id = v.column1 AND t.updated_at = v.column2) RETURNING id`,
    );
    return deleted.map((row) => row.id);
  }

  /** The (row id, updated_at) of every snapshot row of `kind` the merged document no longer holds. */
  gone<T extends { updated_at: string }>(ids: Map<string, number>, local: IdMap<T>, merged: IdMap<T>): [number, string][] {
    const out: [number, string][] = [];
    for (const [syncId, id] of ids) if (!hasId(merged, syncId)) out.push([id, local[syncId].updated_at]);
    return out;
  }

  forget(ids: Map<string, number>, deleted: number[]): void {
    const gone = new Set(deleted);
    for (const [syncId, id] of ids) if (gone.has(id)) ids.delete(syncId);
  }

  async removeGoneHosts(): Promise<void> {
    const { hostIdBySync, doc } = this.snap;
    const hadPassword = new Set<number>();
    for (const [syncId, id] of hostIdBySync) if (doc.hosts[syncId].has_password) hadPassword.add(id);
    const deleted = await this.deleteUnchanged("ssh_hosts", this.gone(hostIdBySync, doc.hosts, this.merged.hosts));
    await this.writeForIds(deleted, (list) => `DELETE FROM ssh_port_forwards WHERE host_id IN (${list})`);
    // The vault holds a password only where the row says so.
    for (const id of deleted) if (hadPassword.has(id)) await removeQuietly(hostPasswordSecret(id));
    this.forget(hostIdBySync, deleted);
  }

  async removeGoneKeys(): Promise<void> {
    const { keyIdBySync, doc } = this.snap;
    const deleted = await this.deleteUnchanged("ssh_keys", this.gone(keyIdBySync, doc.keys, this.merged.keys));
    await this.writeForIds(deleted, (list) => `UPDATE ssh_hosts SET key_id = NULL WHERE key_id IN (${list})`);
    for (const id of deleted) {
      await removeQuietly(keyPrivateSecret(id));
      await removeQuietly(keyPassphraseSecret(id));
    }
    this.forget(keyIdBySync, deleted);
  }

  async removeGoneGroups(): Promise<void> {
    const { groupIdBySync, doc } = this.snap;
    const deleted = await this.deleteUnchanged("ssh_groups", this.gone(groupIdBySync, doc.groups, this.merged.groups));
    await this.writeForIds(deleted, (list) => `UPDATE ssh_groups SET parent_id = NULL WHERE parent_id IN (${list})`);
    await this.writeForIds(deleted, (list) => `UPDATE ssh_hosts SET group_id = NULL WHERE group_id IN (${list})`);
    this.forget(groupIdBySync, deleted);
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
    for (const syncId of Object.keys(merged)) {
      const entry = merged[syncId];
      if (!hasId(local, syncId)) added.push([syncId, entry]);
      else if (!same(local[syncId], entry)) changed.push([syncId, entry, local[syncId]]);
      await this.breathe();
    }
    return { added, changed };
  }

  /** First pass: every group exists with its own fields; the sync ids written. Parents follow once all exist. */
  async applyGroups(): Promise<string[]> {
    const { added, changed } = await this.differing(this.snap.doc.groups, this.merged.groups);
    const inserted = await this.writeMadeRowsReturning<WrittenRow, [string, SyncGroupEntry]>(
      added,
      ([syncId, e]) => [e.label, null, 0, flag(e.hidden), syncId, e.created_at, e.updated_at],
      7,
      (count) =>
        "INSERT OR IGNORE INTO ssh_groups (label, parent_id, open, hidden, sync_id, created_at, updated_at) " +
        `VALUES ${valueRows(count, 7)} RETURNING id, sync_id`,
    );
    for (const row of inserted) this.snap.groupIdBySync.set(row.sync_id, row.id);
    const updated = await this.writeMadeRowsReturning<WrittenRow, [string, SyncGroupEntry, SyncGroupEntry]>(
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
    );
    return [...inserted, ...updated].map((row) => row.sync_id);
  }

  async applyGroupParents(written: string[]): Promise<void> {
    const rows: SqlValue[][] = [];
    for (const syncId of written) {
      const entry = this.merged.groups[syncId];
      const parentId = entry.parent === null ? null : (this.snap.groupIdBySync.get(entry.parent) ?? null);
      rows.push([this.snap.groupIdBySync.get(syncId)!, parentId, entry.updated_at]);
    }
    await this.writeRows(
      rows,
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
    const inserted = await this.writeMadeRowsReturning<WrittenRow, [string, SyncHostEntry]>(
      added,
      ([syncId, e]) => [...this.hostFields(e), syncId, e.created_at, e.updated_at],
      HOST_FIELD_COUNT + 3,
      (count) =>
        `INSERT OR IGNORE INTO ssh_hosts (${HOST_COLUMNS}, sync_id, created_at, updated_at) ` +
        `VALUES ${valueRows(count, HOST_FIELD_COUNT + 3)} RETURNING id, sync_id`,
    );
    for (const row of inserted) this.snap.hostIdBySync.set(row.sync_id, row.id);
    const updated = await this.writeMadeRowsReturning<WrittenRow, [string, SyncHostEntry, SyncHostEntry]>(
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
    );
    const written = [...inserted, ...updated];
    await this.replaceForwards(written.filter((row) => this.forwardsDiffer(row.sync_id)));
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

  /** Rewrites the forwards of the hosts written, all with one creation time. */
  async replaceForwards(hosts: WrittenRow[]): Promise<void> {
    await this.writeForIds(
      hosts.map((row) => row.id),
      (list) => `DELETE FROM ssh_port_forwards WHERE host_id IN (${list})`,
    );
    const createdAt = nowIso();
    const rows: SqlValue[][] = [];
    for (const host of hosts) {
      for (const f of this.merged.hosts[host.sync_id].forwards) {
        rows.push([host.id, f.kind, f.bind_host, f.bind_port, f.target_host, f.target_port, flag(f.enabled), createdAt]);
      }
    }
    await this.writeRows(
      rows,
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
    if (same(merged, seen)) return;
    const dropped: SqlValue[][] = [];
    for (const name of Object.keys(seen)) if (!hasId(merged, name)) dropped.push([...splitName(name), seen[name]]);
    await this.writeRows(
      dropped,
      3,
      (count) =>
        `DELETE FROM sync_tombstones WHERE rowid IN (SELECT t.rowid FROM (VALUES ${valueRows(count, 3)}) AS v ` +
        "JOIN sync_tombstones t ON t.kind = v.column1 AND t.sync_id = v.column2 AND t.deleted_at = v.column3)",
    );
    const recorded: SqlValue[][] = [];
    for (const name of Object.keys(merged)) {
      if (!hasId(seen, name) || seen[name] !== merged[name]) recorded.push([...splitName(name), merged[name]]);
    }
    await this.writeRows(
      recorded,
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
  for (const [syncId, entry] of Object.entries(merged.keys)) {
    await apply.applyKey(syncId, entry);
    await apply.breathe();
  }
  await apply.applyGroupParents(await apply.applyGroups());
  await apply.applyHosts();
  await apply.applyTombstones();
  return apply.changed;
}
