// This device's side of a sync cycle: the document built from the database
// and the vault, and the maps from sync id to row id that the apply needs.

import type { AuthMethod, ForwardKind } from "../data/addressBookRecords";
import { getDb, newSyncId, type SqlConnection } from "../data/db";
import { hostPasswordSecret, keyPassphraseSecret, keyPrivateSecret, secretGet } from "../data/secrets";
import type { SyncedTable } from "../data/tombstones";
import { emptySyncDocument, type SyncDocument, type SyncForwardEntry } from "./syncDocument";

export interface LocalSnapshot {
  doc: SyncDocument;
  keyIdBySync: Map<string, number>;
  groupIdBySync: Map<string, number>;
  hostIdBySync: Map<string, number>;
}

// A fixed set: these names are spliced into statements.
const BACKFILLED_TABLES: readonly SyncedTable[] = ["ssh_hosts", "ssh_keys", "ssh_groups"];

/** Gives rows written before sync existed an id of their own; no timestamp, no notification. */
export async function backfillSyncIds(): Promise<void> {
  const db = getDb();
  for (const table of BACKFILLED_TABLES) {
    const rows = await db.select<{ id: number }>(`SELECT id FROM ${table} WHERE sync_id IS NULL`);
    for (const row of rows) await db.execute(`UPDATE ${table} SET sync_id = $1 WHERE id = $2`, [newSyncId(), row.id]);
  }
}

const isSet = (value: unknown): boolean => Number(value ?? 0) !== 0;

interface KeyRow {
  id: number;
  label: string;
  has_passphrase: number;
  public_key: string | null;
  sync_id: string;
  created_at: string;
  updated_at: string;
}

interface GroupRow {
  id: number;
  label: string;
  parent_id: number | null;
  hidden: number;
  sync_id: string;
  created_at: string;
  updated_at: string;
}

interface ForwardRow {
  host_id: number;
  kind: ForwardKind;
  bind_host: string;
  bind_port: number;
  target_host: string | null;
  target_port: number | null;
  enabled: number;
}

interface HostRow {
  id: number;
  label: string;
  hostname: string;
  port: number;
  username: string;
  auth_method: AuthMethod;
  has_password: number;
  key_id: number | null;
  group_id: number | null;
  host_fp_sha256: string | null;
  host_key_alg: string | null;
  disable_sftp: number;
  disable_ssh: number;
  sync_id: string;
  created_at: string;
  updated_at: string;
}

function syncIdOfRow(ids: Map<number, string>, rowId: number | null): string | null {
  return rowId === null ? null : (ids.get(rowId) ?? null);
}

async function addKeys(db: SqlConnection, snap: LocalSnapshot, syncIdByKey: Map<number, string>): Promise<void> {
  const rows = await db.select<KeyRow>(
    "SELECT id, label, has_passphrase, public_key, sync_id, created_at, updated_at FROM ssh_keys",
  );
  for (const r of rows) {
    snap.keyIdBySync.set(r.sync_id, r.id);
    syncIdByKey.set(r.id, r.sync_id);
    const [privateKey, passphrase] = await Promise.all([
      secretGet(keyPrivateSecret(r.id)),
      secretGet(keyPassphraseSecret(r.id)),
    ]);
    snap.doc.keys[r.sync_id] = {
      label: r.label,
      public_key: r.public_key,
      has_passphrase: isSet(r.has_passphrase),
      private_key: privateKey,
      passphrase,
      created_at: r.created_at,
      updated_at: r.updated_at,
    };
  }
}

async function addGroups(db: SqlConnection, snap: LocalSnapshot, syncIdByGroup: Map<number, string>): Promise<void> {
  const rows = await db.select<GroupRow>(
    "SELECT id, label, parent_id, hidden, sync_id, created_at, updated_at FROM ssh_groups",
  );
  for (const r of rows) {
    snap.groupIdBySync.set(r.sync_id, r.id);
    syncIdByGroup.set(r.id, r.sync_id);
  }
  for (const r of rows) {
    snap.doc.groups[r.sync_id] = {
      label: r.label,
      parent: syncIdOfRow(syncIdByGroup, r.parent_id),
      hidden: isSet(r.hidden),
      created_at: r.created_at,
      updated_at: r.updated_at,
    };
  }
}

async function forwardsByHost(db: SqlConnection): Promise<Map<number, SyncForwardEntry[]>> {
  const rows = await db.select<ForwardRow>(
    "SELECT host_id, kind, bind_host, bind_port, target_host, target_port, enabled FROM ssh_port_forwards ORDER BY id",
  );
  const out = new Map<number, SyncForwardEntry[]>();
  for (const r of rows) {
    const list = out.get(r.host_id) ?? [];
    list.push({
      kind: r.kind,
      bind_host: r.bind_host,
      bind_port: r.bind_port,
      target_host: r.target_host,
      target_port: r.target_port,
      enabled: isSet(r.enabled),
    });
    out.set(r.host_id, list);
  }
  return out;
}

async function addHosts(
  db: SqlConnection,
  snap: LocalSnapshot,
  syncIdByKey: Map<number, string>,
  syncIdByGroup: Map<number, string>,
): Promise<void> {
  const forwards = await forwardsByHost(db);
  const rows = await db.select<HostRow>(
    "SELECT id, label, hostname, port, username, auth_method, has_password, key_id, group_id, host_fp_sha256, " +
      "host_key_alg, disable_sftp, disable_ssh, sync_id, created_at, updated_at FROM ssh_hosts",
  );
  for (const r of rows) {
    snap.hostIdBySync.set(r.sync_id, r.id);
    const hasPassword = isSet(r.has_password);
    snap.doc.hosts[r.sync_id] = {
      label: r.label,
      hostname: r.hostname,
      port: r.port,
      username: r.username,
      auth_method: r.auth_method,
      key: syncIdOfRow(syncIdByKey, r.key_id),
      group: syncIdOfRow(syncIdByGroup, r.group_id),
      has_password: hasPassword,
      password: hasPassword ? await secretGet(hostPasswordSecret(r.id)) : null,
      host_fp_sha256: r.host_fp_sha256,
      host_key_alg: r.host_key_alg,
      disable_sftp: isSet(r.disable_sftp),
      disable_ssh: isSet(r.disable_ssh),
      forwards: forwards.get(r.id) ?? [],
      created_at: r.created_at,
      updated_at: r.updated_at,
    };
  }
}

async function addTombstones(db: SqlConnection, snap: LocalSnapshot): Promise<void> {
  const rows = await db.select<{ kind: string; sync_id: string; deleted_at: string }>(
    "SELECT kind, sync_id, deleted_at FROM sync_tombstones",
  );
  for (const r of rows) snap.doc.tombstones[`${r.kind}:${r.sync_id}`] = r.deleted_at;
}

/** A vault that cannot be read fails the snapshot; an absent secret is null. */
export async function buildLocalSnapshot(): Promise<LocalSnapshot> {
  await backfillSyncIds();
  const db = getDb();
  const snap: LocalSnapshot = {
    doc: emptySyncDocument(),
    keyIdBySync: new Map(),
    groupIdBySync: new Map(),
    hostIdBySync: new Map(),
  };
  const syncIdByKey = new Map<number, string>();
  const syncIdByGroup = new Map<number, string>();
  await addKeys(db, snap, syncIdByKey);
  await addGroups(db, snap, syncIdByGroup);
  await addHosts(db, snap, syncIdByKey, syncIdByGroup);
  await addTombstones(db, snap);
  return snap;
}
