// Reading the document another device uploaded. Everything in it is checked
// before the cycle writes anything: a wrong type anywhere fails the cycle
// with the path of the first bad value, and nothing is applied.

import {
  emptySyncDocument,
  idMap,
  type IdMap,
  type SyncDocument,
  type SyncForwardEntry,
  type SyncGroupEntry,
  type SyncHostEntry,
  type SyncKeyEntry,
} from "./syncDocument";

export const NOT_JSON = "remote sync document is not valid JSON";
export const NEWER_FORMAT =
  "the sync document was written by a newer version of Tolmo — update this install before syncing";
export const invalidAt = (path: string): string => `remote sync document is invalid: ${path}`;

type Check = (value: unknown, path: string) => unknown;

function fail(path: string): never {
  throw new Error(invalidAt(path));
}

const text: Check = (v, path) => (typeof v === "string" ? v : fail(path));
const bool: Check = (v, path) => (typeof v === "boolean" ? v : fail(path));
const integer: Check = (v, path) => (Number.isSafeInteger(v) ? v : fail(path));
const nullable =
  (check: Check): Check =>
  (v, path) =>
    v === null || v === undefined ? null : check(v, path);
const oneOf =
  (...allowed: string[]): Check =>
  (v, path) =>
    typeof v === "string" && allowed.includes(v) ? v : fail(path);

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Copies exactly the listed fields, each checked; other members are dropped. */
function entry<T>(fields: Record<keyof T, Check>) {
  return (value: unknown, path: string): T => {
    if (!isRecord(value)) fail(path);
    const out: Record<string, unknown> = {};
    for (const [name, check] of Object.entries<Check>(fields)) out[name] = check(value[name], `${path}.${name}`);
    return out as T;
  };
}

const keyEntry = entry<SyncKeyEntry>({
  label: text,
  public_key: nullable(text),
  has_passphrase: bool,
  private_key: nullable(text),
  passphrase: nullable(text),
  created_at: text,
  updated_at: text,
});

const groupEntry = entry<SyncGroupEntry>({
  label: text,
  parent: nullable(text),
  hidden: bool,
  created_at: text,
  updated_at: text,
});

const forwardEntry = entry<SyncForwardEntry>({
  kind: oneOf("local", "remote", "dynamic"),
  bind_host: text,
  bind_port: integer,
  target_host: nullable(text),
  target_port: nullable(integer),
  enabled: bool,
});

const forwardList: Check = (v, path) =>
  Array.isArray(v) ? v.map((f, i) => forwardEntry(f, `${path}[${i}]`)) : fail(path);

const hostEntry = entry<SyncHostEntry>({
  label: text,
  hostname: text,
  port: integer,
  username: text,
  auth_method: oneOf("password", "key", "agent"),
  key: nullable(text),
  group: nullable(text),
  has_password: bool,
  password: nullable(text),
  host_fp_sha256: nullable(text),
  host_key_alg: nullable(text),
  disable_sftp: bool,
  disable_ssh: bool,
  forwards: forwardList,
  created_at: text,
  updated_at: text,
});

function members<T>(value: unknown, path: string, check: (v: unknown, path: string) => T): IdMap<T> {
  const out = idMap<T>();
  if (value === undefined || value === null) return out;
  if (!isRecord(value)) fail(path);
  for (const id of Object.keys(value)) out[id] = check(value[id], `${path}.${id}`);
  return out;
}

export function parseRemoteDocument(textOfDocument: string): SyncDocument {
  let parsed: unknown;
  try {
    parsed = JSON.parse(textOfDocument);
  } catch {
    throw new Error(NOT_JSON);
  }
  if (parsed === null) return emptySyncDocument();
  if (!isRecord(parsed)) throw new Error(invalidAt("(document)"));
  if (typeof parsed.format === "number" && parsed.format > 1) throw new Error(NEWER_FORMAT);
  return {
    format: 1,
    keys: members(parsed.keys, "keys", keyEntry),
    groups: members(parsed.groups, "groups", groupEntry),
    hosts: members(parsed.hosts, "hosts", hostEntry),
    tombstones: members(parsed.tombstones, "tombstones", (v, path) => text(v, path) as string),
  };
}
