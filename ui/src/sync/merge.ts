// Merging two documents entry by entry: the newer entry wins, a deletion
// wins over anything older than it, and equal times fall to the greater
// canonical text so that every device picks the same winner. A secret the
// winner does not know (null while its flag says one exists) is taken from
// the other side: a device that lost its vault must not erase it elsewhere.

import { canonicalJson } from "./canonicalJson";
import {
  KIND_MAP,
  SYNC_KINDS,
  emptySyncDocument,
  hasId,
  idMap,
  tombstoneName,
  type IdMap,
  type SyncDocument,
  type SyncHostEntry,
  type SyncKeyEntry,
  type SyncKind,
} from "./syncDocument";

interface Stamped {
  updated_at: string;
}

export function pickNewerEntry<T extends Stamped>(local: T, remote: T): T {
  if (local.updated_at !== remote.updated_at) return local.updated_at > remote.updated_at ? local : remote;
  return canonicalJson(remote) > canonicalJson(local) ? remote : local;
}

function withKnownHostSecret(winner: SyncHostEntry, other: SyncHostEntry | undefined): SyncHostEntry {
  if (!other || !winner.has_password || winner.password !== null) return winner;
  if (!other.has_password || other.password === null) return winner;
  return { ...winner, password: other.password };
}

function withKnownKeySecrets(winner: SyncKeyEntry, other: SyncKeyEntry | undefined): SyncKeyEntry {
  if (!other) return winner;
  const out = { ...winner };
  if (out.private_key === null) out.private_key = other.private_key;
  if (out.has_passphrase && out.passphrase === null && other.has_passphrase) out.passphrase = other.passphrase;
  return canonicalJson(out) === canonicalJson(winner) ? winner : out;
}

type EntryOf<K extends SyncKind> = K extends "key" ? SyncKeyEntry : K extends "host" ? SyncHostEntry : Stamped;

function pickWithSecrets<K extends SyncKind>(kind: K, local: EntryOf<K>, remote: EntryOf<K>): EntryOf<K> {
  const winner = pickNewerEntry(local, remote);
  const loser = winner === local ? remote : local;
  if (kind === "host") return withKnownHostSecret(winner as SyncHostEntry, loser as SyncHostEntry) as EntryOf<K>;
  if (kind === "key") return withKnownKeySecrets(winner as SyncKeyEntry, loser as SyncKeyEntry) as EntryOf<K>;
  return winner;
}

function idsOf(kind: SyncKind, local: SyncDocument, remote: SyncDocument): Set<string> {
  const map = KIND_MAP[kind];
  const ids = new Set<string>([...Object.keys(local[map]), ...Object.keys(remote[map])]);
  const prefix = `${kind}:`;
  for (const doc of [local, remote]) {
    for (const name of Object.keys(doc.tombstones)) if (name.startsWith(prefix)) ids.add(name.slice(prefix.length));
  }
  return ids;
}

function later(a: string | undefined, b: string | undefined): string | undefined {
  if (a === undefined) return b;
  if (b === undefined) return a;
  return a > b ? a : b;
}

function own<T>(map: IdMap<T>, id: string): T | undefined {
  return hasId(map, id) ? map[id] : undefined;
}

function mergeKind<K extends SyncKind>(kind: K, local: SyncDocument, remote: SyncDocument, out: SyncDocument): void {
  const map = KIND_MAP[kind];
  const localMap = local[map] as IdMap<EntryOf<K>>;
  const remoteMap = remote[map] as IdMap<EntryOf<K>>;
  const merged = idMap<EntryOf<K>>();
  for (const id of idsOf(kind, local, remote)) {
    const l = own(localMap, id);
    const r = own(remoteMap, id);
    const candidate = l && r ? pickWithSecrets(kind, l, r) : (l ?? r);
    const name = tombstoneName(kind, id);
    const deletedAt = later(own(local.tombstones, name), own(remote.tombstones, name));
    if (candidate && (deletedAt === undefined || candidate.updated_at >= deletedAt)) merged[id] = candidate;
    else if (deletedAt !== undefined) out.tombstones[name] = deletedAt;
  }
  (out as unknown as Record<string, unknown>)[map] = merged;
}

export function mergeDocuments(local: SyncDocument, remote: SyncDocument): SyncDocument {
  const out = emptySyncDocument();
  for (const kind of SYNC_KINDS) mergeKind(kind, local, remote, out);
  return out;
}

/** Cuts every group whose chain of parents runs into a loop loose from its parent. */
export function breakGroupCycles(doc: SyncDocument): void {
  for (const id of Object.keys(doc.groups)) {
    const seen = new Set<string>([id]);
    let parent = doc.groups[id].parent;
    while (parent !== null && hasId(doc.groups, parent)) {
      if (seen.has(parent)) {
        doc.groups[id] = { ...doc.groups[id], parent: null };
        break;
      }
      seen.add(parent);
      parent = doc.groups[parent].parent;
    }
  }
}
