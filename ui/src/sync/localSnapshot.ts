// This device's side of a sync cycle: the document built from the database
// and the vault, and the maps from sync id to row id that the apply needs.

import type { AuthMethod, ForwardKind } from "../data/addressBookRecords";
import { getDb, newSyncId, type SqlConnection, type SqlValue } from "../data/db";
import { hostPasswordSecret, keyPassphraseSecret, keyPrivateSecret, secretGet } from "../data/secrets";
import type { SyncedTable } from "../data/tombstones";
import { batchesOf, textOncePerCount, valueRows } from "./rowBatches";
import { emptySyncDocument, type SyncDocument, type SyncForwardEntry } from "./syncDocument";
import { workSlices } from "./workSlices";

export interface LocalSnapshot {
  doc: SyncDocument;
  keyIdBySync: Map<string, number>;
  groupIdBySync: Map<string, number>;
  hostIdBySync: Map<string, number>;
}

// A fixed set: these names are spliced into statements.
const BACKFILLED_TABLES: readonly SyncedTable[] = ["ssh_hosts", "ssh_keys", "ssh_groups"];

/**
 * Gives rows written before sync existed an id of their own; no timestamp,
 * no notification. The ids are made a statement's worth at a time, in
 * slices of work (`breathe`).
 */
export async function backfillSyncIds(breathe: () => Promise<void>): Promise<void> {
  const db = getDb();
  for (const table of BACKFILLED_TABLES) {
    const rows = await db.select<{ id: number }>(`SELECT id FROM ${table} WHERE sync_id IS NULL`);
    const statement = textOncePerCount(
      (count) => `UPDATE ${table} SET sync_id = v.column2 FROM (VALUES ${valueRows(count, 2)}) AS v WHERE ${table}.id = v.column1`,
    );
    for (const batch of batchesOf(rows, 2)) {
      const values: SqlValue[] = [];
      for (const row of batch) values.push(row.id, newSyncId());
      await db.execute(statement(batch.length), values);
      await breathe();
    }
  }
}

// Rows are read a page at a time: one reply holding an address book of tens
// of thousands of rows is one long task for the page to take in, and may
// pass the bound the backend puts on a reply.
export const PAGE_ROWS = 2_000;

/**
 * Every row of `table` in ascending `key`, read a page at a time; `columns`
 * give the key as `id`. All three are fixed texts of this module.
 */
async function allRows<T extends { id: number }>(
  db: SqlConnection,
  columns: string,
  table: string,
  key = "id",
): Promise<T[]> {
  const out: T[] = [];
  for (let after = Number.MIN_SAFE_INTEGER; ; ) {
    const page = await db.select<T>(`SELECT ${columns} FROM ${table} WHERE ${key} > $1 ORDER BY ${key} LIMIT $2`, [
      after,
      PAGE_ROWS,
    ]);
    for (const row of page) out.push(row);
    if (page.length < PAGE_ROWS) return out;
    after = page[page.length - 1].id;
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
  id: number;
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

/** What every step of one snapshot shares. */
interface Build {
  db: SqlConnection;
  snap: LocalSnapshot;
  /** Awaited after each row: tens of thousands of rows made into entries at once hold the page. */
  breathe: () => Promise<void>;
}

async function addKeys({ db, snap, breathe }: Build, syncIdByKey: Map<number, string>): Promise<void> {
  const rows = await allRows<KeyRow>(
    db,
    "id, label, has_passphrase, public_key, sync_id, created_at, updated_at",
    "ssh_keys",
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
    await breathe();
  }
}

async function addGroups({ db, snap, breathe }: Build, syncIdByGroup: Map<number, string>): Promise<void> {
  const rows = await allRows<GroupRow>(db, "id, label, parent_id, hidden, sync_id, created_at, updated_at", "ssh_groups");
  for (const r of rows) {
    snap.groupIdBySync.set(r.sync_id, r.id);
    syncIdByGroup.set(r.id, r.sync_id);
    await breathe();
  }
  for (const r of rows) {
    snap.doc.groups[r.sync_id] = {
      label: r.label,
      parent: syncIdOfRow(syncIdByGroup, r.parent_id),
      hidden: isSet(r.hidden),
      created_at: r.created_at,
      updated_at: r.updated_at,
    };
    await breathe();
  }
}

async function forwardsByHost({ db, breathe }: Build): Promise<Map<number, SyncForwardEntry[]>> {
  const rows = await allRows<ForwardRow>(
    db,
    "id, host_id, kind, bind_host, bind_port, target_host, target_port, enabled",
    "ssh_port_forwards",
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
    await breathe();
  }
  return out;
}

async function addHosts(
  build: Build,
  syncIdByKey: Map<number, string>,
  syncIdByGroup: Map<number, string>,
): Promise<void> {
  const { db, snap, breathe } = build;
  const forwards = await forwardsByHost(build);
  const rows = await allRows<HostRow>(
    db,
    "id, label, hostname, port, username, auth_method, has_password, key_id, group_id, host_fp_sha256, " +
      "host_key_alg, disable_sftp, disable_ssh, sync_id, created_at, updated_at",
    "ssh_hosts",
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
    await breathe();
  }
}

async function addTombstones({ db, snap, breathe }: Build): Promise<void> {
  const rows = await allRows<{ id: number; kind: string; sync_id: string; deleted_at: string }>(
    db,
    "rowid AS id, kind, sync_id, deleted_at",
    "sync_tombstones",
    "rowid",
  );
  for (const r of rows) {
    snap.doc.tombstones[`${r.kind}:${r.sync_id}`] = r.deleted_at;
    await breathe();
  }
}

/** A vault that cannot be read fails the snapshot; an absent secret is null. */
export async function buildLocalSnapshot(): Promise<LocalSnapshot> {
  const breathe = workSlices();
  await backfillSyncIds(breathe);
  const snap: LocalSnapshot = {
    doc: emptySyncDocument(),
    keyIdBySync: new Map(),
    groupIdBySync: new Map(),
    hostIdBySync: new Map(),
  };
  const build: Build = { db: getDb(), snap, breathe };
  const syncIdByKey = new Map<number, string>();
  const syncIdByGroup = new Map<number, string>();
  await addKeys(build, syncIdByKey);
  await addGroups(build, syncIdByGroup);
  await addHosts(build, syncIdByKey, syncIdByGroup);
  await addTombstones(build);
  return snap;
}
