// Writing a merged document back into the database and the vault. Only
// entries that differ from this device's snapshot are written. Every update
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
import { hasId, type SyncDocument, type SyncGroupEntry, type SyncHostEntry, type SyncKeyEntry } from "./syncDocument";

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

const same = (a: unknown, b: unknown): boolean => canonicalJson(a) === canonicalJson(b);

class Apply {
  changed = false;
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

  async insert(query: string, values: SqlValue[]): Promise<number | null> {
    const { rowsAffected, lastInsertId } = await this.db.execute(query, values);
    if (rowsAffected === 0 || !lastInsertId) return null;
    this.changed = true;
    return lastInsertId;
  }

  async removeGoneHosts(): Promise<void> {
    for (const [syncId, id] of this.snap.hostIdBySync) {
      if (hasId(this.merged.hosts, syncId)) continue;
      const seen = this.snap.doc.hosts[syncId].updated_at;
      if (!(await this.write("DELETE FROM ssh_hosts WHERE id = $1 AND updated_at = $2", [id, seen]))) continue;
      await this.write("DELETE FROM ssh_port_forwards WHERE host_id = $1", [id]);
      await removeQuietly(hostPasswordSecret(id));
      this.snap.hostIdBySync.delete(syncId);
    }
  }

  async removeGoneKeys(): Promise<void> {
    for (const [syncId, id] of this.snap.keyIdBySync) {
      if (hasId(this.merged.keys, syncId)) continue;
      const seen = this.snap.doc.keys[syncId].updated_at;
      if (!(await this.write("DELETE FROM ssh_keys WHERE id = $1 AND updated_at = $2", [id, seen]))) continue;
      await this.write("UPDATE ssh_hosts SET key_id = NULL WHERE key_id = $1", [id]);
      await removeQuietly(keyPrivateSecret(id));
      await removeQuietly(keyPassphraseSecret(id));
      this.snap.keyIdBySync.delete(syncId);
    }
  }

  async removeGoneGroups(): Promise<void> {
    for (const [syncId, id] of this.snap.groupIdBySync) {
      if (hasId(this.merged.groups, syncId)) continue;
      const seen = this.snap.doc.groups[syncId].updated_at;
      if (!(await this.write("DELETE FROM ssh_groups WHERE id = $1 AND updated_at = $2", [id, seen]))) continue;
      await this.write("UPDATE ssh_groups SET parent_id = NULL WHERE parent_id = $1", [id]);
      await this.write("UPDATE ssh_hosts SET group_id = NULL WHERE group_id = $1", [id]);
      this.snap.groupIdBySync.delete(syncId);
    }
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

  /** First pass: every group exists with its own fields; parents follow once all exist. */
  async applyGroup(syncId: string, entry: SyncGroupEntry, written: Set<string>): Promise<void> {
    const local = hasId(this.snap.doc.groups, syncId) ? this.snap.doc.groups[syncId] : undefined;
    if (local && same(local, entry)) return;
    if (!local) {
      const newId = await this.insert(
        "INSERT OR IGNORE INTO ssh_groups (label, parent_id, open, hidden, sync_id, created_at, updated_at) " +
          "VALUES ($1, NULL, 0, $2, $3, $4, $5)",
        [entry.label, flag(entry.hidden), syncId, entry.created_at, entry.updated_at],
      );
      if (newId === null) return;
      this.snap.groupIdBySync.set(syncId, newId);
    } else {
      const updated = await this.write(
        "UPDATE ssh_groups SET label = $1, hidden = $2, created_at = $3, updated_at = $4 WHERE id = $5 AND updated_at = $6",
        [entry.label, flag(entry.hidden), entry.created_at, entry.updated_at, this.snap.groupIdBySync.get(syncId)!, local.updated_at],
      );
      if (!updated) return;
    }
    written.add(syncId);
  }

  async applyGroupParent(syncId: string, entry: SyncGroupEntry): Promise<void> {
    const parentId = entry.parent === null ? null : (this.snap.groupIdBySync.get(entry.parent) ?? null);
    await this.write("UPDATE ssh_groups SET parent_id = $1 WHERE id = $2 AND updated_at = $3", [
      parentId,
      this.snap.groupIdBySync.get(syncId)!,
      entry.updated_at,
    ]);
  }

  async applyHost(syncId: string, entry: SyncHostEntry): Promise<void> {
    const local = hasId(this.snap.doc.hosts, syncId) ? this.snap.doc.hosts[syncId] : undefined;
    if (local && same(local, entry)) return;
    const keyId = entry.key === null ? null : (this.snap.keyIdBySync.get(entry.key) ?? null);
    const groupId = entry.group === null ? null : (this.snap.groupIdBySync.get(entry.group) ?? null);
    const broken = entry.auth_method === "password" && entry.has_password && entry.password === null;
    const fields: SqlValue[] = [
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
    let id: number | null;
    if (!local) {
      id = await this.insert(
        "INSERT OR IGNORE INTO ssh_hosts (label, hostname, port, username, auth_method, has_password, key_id, group_id, " +
          "host_fp_sha256, host_key_alg, disable_sftp, disable_ssh, broken, sync_id, created_at, updated_at) " +
          "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16)",
        [...fields, syncId, entry.created_at, entry.updated_at],
      );
      if (id === null) return;
      this.snap.hostIdBySync.set(syncId, id);
    } else {
      id = this.snap.hostIdBySync.get(syncId)!;
      const updated = await this.write(
        "UPDATE ssh_hosts SET label = $1, hostname = $2, port = $3, username = $4, auth_method = $5, has_password = $6, " +
          "key_id = $7, group_id = $8, host_fp_sha256 = $9, host_key_alg = $10, disable_sftp = $11, disable_ssh = $12, " +
          "broken = $13, created_at = $14, updated_at = $15 WHERE id = $16 AND updated_at = $17",
        [...fields, entry.created_at, entry.updated_at, id, local.updated_at],
      );
      if (!updated) return;
    }
    if (!local || !same(local.forwards, entry.forwards)) await this.replaceForwards(id, entry);
    await reconcileSecret(hostPasswordSecret(id), entry.password, local?.password ?? null, !entry.has_password);
  }

  async replaceForwards(hostId: number, entry: SyncHostEntry): Promise<void> {
    await this.write("DELETE FROM ssh_port_forwards WHERE host_id = $1", [hostId]);
    const createdAt = nowIso();
    for (const f of entry.forwards) {
      await this.write(
        "INSERT INTO ssh_port_forwards (host_id, kind, bind_host, bind_port, target_host, target_port, enabled, created_at) " +
          "VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
        [hostId, f.kind, f.bind_host, f.bind_port, f.target_host, f.target_port, flag(f.enabled), createdAt],
      );
    }
  }

  /**
   * Upserts the merged tombstones and deletes only those the snapshot held
   * that the merge dropped; one recorded during the cycle stays.
   */
  async applyTombstones(): Promise<void> {
    const merged = this.merged.tombstones;
    const seen = this.snap.doc.tombstones;
    if (same(merged, seen)) return;
    for (const name of Object.keys(seen)) {
      if (hasId(merged, name)) continue;
      const [kind, syncId] = splitName(name);
      await this.write("DELETE FROM sync_tombstones WHERE kind = $1 AND sync_id = $2 AND deleted_at = $3", [
        kind,
        syncId,
        seen[name],
      ]);
    }
    for (const name of Object.keys(merged)) {
      if (hasId(seen, name) && seen[name] === merged[name]) continue;
      const [kind, syncId] = splitName(name);
      await this.write("INSERT OR REPLACE INTO sync_tombstones (kind, sync_id, deleted_at) VALUES ($1, $2, $3)", [
        kind,
        syncId,
        merged[name],
      ]);
    }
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
  for (const [syncId, entry] of Object.entries(merged.keys)) await apply.applyKey(syncId, entry);
  const written = new Set<string>();
  for (const [syncId, entry] of Object.entries(merged.groups)) await apply.applyGroup(syncId, entry, written);
  for (const syncId of written) await apply.applyGroupParent(syncId, merged.groups[syncId]);
  for (const [syncId, entry] of Object.entries(merged.hosts)) await apply.applyHost(syncId, entry);
  await apply.applyTombstones();
  return apply.changed;
}
