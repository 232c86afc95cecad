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
import { workSlices } from "./workSlices";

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

/**
 * The kind's ids in the order first met: the local map's, the remote map's,
 * then those only tombstones name. Read as they are needed, never gathered
 * into one list: a document of tens of thousands of entries would be one
 * long step.
 */
function* idsOf(kind: SyncKind, local: SyncDocument, remote: SyncDocument): Generator<string> {
  const localMap = local[KIND_MAP[kind]];
  const remoteMap = remote[KIND_MAP[kind]];
  yield* Object.keys(localMap);
  for (const id of Object.keys(remoteMap)) if (!hasId(localMap, id)) yield id;
  const prefix = `${kind}:`;
  const named = new Set<string>();
  for (const doc of [local, remote]) {
    for (const name of Object.keys(doc.tombstones)) {
      if (!name.startsWith(prefix)) continue;
      const id = name.slice(prefix.length);
      if (hasId(localMap, id) || hasId(remoteMap, id) || named.has(id)) continue;
      named.add(id);
      yield id;
    }
  }
}

function later(a: string | undefined, b: string | undefined): string | undefined {
  if (a === undefined) return b;
  if (b === undefined) return a;
  return a > b ? a : b;
}

function own<T>(map: IdMap<T>, id: string): T | undefined {
  return hasId(map, id) ? map[id] : undefined;
}

async function mergeKind<K extends SyncKind>(
  kind: K,
  local: SyncDocument,
  remote: SyncDocument,
  out: SyncDocument,
  breathe: () => Promise<void>,
): Promise<void> {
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
    await breathe();
  }
  (out as unknown as Record<string, unknown>)[map] = merged;
}

/** Entry by entry in slices of work, so documents of tens of thousands of entries never hold the page. */
export async function mergeDocuments(local: SyncDocument, remote: SyncDocument): Promise<SyncDocument> {
  const out = emptySyncDocument();
  const breathe = workSlices();
  for (const kind of SYNC_KINDS) await mergeKind(kind, local, remote, out, breathe);
  return out;
}

const NO_PARENT = -1;
const UNKNOWN = 0;
const REACHES_ROOT = 1;
const RUNS_INTO_LOOP = 2;

/** The groups as indexes in document order, each with its parent's index (or none). */
function parentIndexes(doc: SyncDocument): { ids: string[]; parentOf: Int32Array } {
  const ids = Object.keys(doc.groups);
  const indexOf = new Map(ids.map((id, i) => [id, i]));
  const parentOf = new Int32Array(ids.length);
  ids.forEach((id, i) => {
    const parent = doc.groups[id].parent;
    parentOf[i] = parent === null ? NO_PARENT : (indexOf.get(parent) ?? NO_PARENT);
  });
  return { ids, parentOf };
}

/**
 * Cuts every group whose chain of parents runs into a loop loose from its
 * parent, visiting the groups in document order: a loop member cut early
 * frees every group behind it, so later visits find their chains ending.
 *
 * Each group's fate is learnt once: a walk up from a group not yet known
 * stops at the first known one or a loop it closes itself, and everything
 * it passed shares that answer. A cut makes the group a root, so everything
 * that climbs through it reaches a root from then on; that news goes down
 * the child links once. Every group is walked and told at most once, so a
 * long chain costs as much as its length.
 */
export function breakGroupCycles(doc: SyncDocument): void {
  const { ids, parentOf } = parentIndexes(doc);
  const fate = new Uint8Array(ids.length);
  const children = childLists(parentOf);
  const walkedFrom = new Int32Array(ids.length).fill(NO_PARENT);
  for (let group = 0; group < ids.length; group++) {
    if (fate[group] === UNKNOWN) learnFate(group, parentOf, fate, walkedFrom);
    if (fate[group] !== RUNS_INTO_LOOP) continue;
    const id = ids[group];
    doc.groups[id] = { ...doc.groups[id], parent: null };
    parentOf[group] = NO_PARENT;
    markReachesRoot(group, children, fate);
  }
}

/** Walks up from `start` and gives every group it passes the fate the walk ends in. */
function learnFate(start: number, parentOf: Int32Array, fate: Uint8Array, walkedFrom: Int32Array): void {
  const path: number[] = [];
  let outcome = REACHES_ROOT;
  for (let at = start; at !== NO_PARENT; at = parentOf[at]) {
    if (fate[at] !== UNKNOWN) {
      outcome = fate[at];
      break;
    }
    if (walkedFrom[at] === start) {
      outcome = RUNS_INTO_LOOP;
      break;
    }
    walkedFrom[at] = start;
    path.push(at);
  }
  for (const group of path) fate[group] = outcome;
}

/** Child links as first-child and next-sibling lists over the parent indexes. */
function childLists(parentOf: Int32Array): { first: Int32Array; next: Int32Array } {
  const first = new Int32Array(parentOf.length).fill(NO_PARENT);
  const next = new Int32Array(parentOf.length).fill(NO_PARENT);
  for (let child = parentOf.length - 1; child >= 0; child--) {
    const parent = parentOf[child];
    if (parent === NO_PARENT) continue;
    next[child] = first[parent];
    first[parent] = child;
  }
  return { first, next };
}

/**
 * Marks a group just made a root (it ran into a loop until now), and every
 * group that climbs through it, as reaching a root. Links of groups cut before
 * stay in the lists; they lead to groups already marked, where the descent stops.
 */
function markReachesRoot(root: number, children: { first: Int32Array; next: Int32Array }, fate: Uint8Array): void {
  const pending = [root];
  for (let group = pending.pop(); group !== undefined; group = pending.pop()) {
    if (fate[group] === REACHES_ROOT) continue;
    fate[group] = REACHES_ROOT;
    for (let child = children.first[group]; child !== NO_PARENT; child = children.next[child]) pending.push(child);
  }
}
