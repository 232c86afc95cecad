// Reading the document another device uploaded. Everything in it is checked
// before the cycle writes anything: a wrong type anywhere fails the cycle
// with the path of the first bad value, and nothing is applied. The text is
// parsed and checked entry by entry in slices of work, so a document of tens
// of thousands of entries never holds the page; a long one is read through
// the pieces it came in.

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
import { JsonSyntaxError, parseObjectInSlices, TooManyMembers, type TopMember } from "./jsonInSlices";
import { workSlices } from "./workSlices";

export const NOT_JSON = "remote sync document is not valid JSON";
export const NEWER_FORMAT =
  "the sync document was written by a newer version of Tolmo — update this install before syncing";
export const invalidAt = (path: string): string => `remote sync document is invalid: ${path}`;
export const tooLongAt = (path: string, most: number): string =>
  `remote sync document is refused: ${path} holds more than ${most.toLocaleString("en-US")}`;
// The backend takes every call's arguments as JSON text in UTF-8, which has no
// lone surrogate, and stores texts where a NUL ends them: such a text could
// never be applied, and every later cycle would fail while it stays remote.
export const NUL_CHARACTER = "a NUL character";
export const LONE_SURROGATE = "a lone surrogate (text that is not Unicode)";
export const refusedTextAt = (path: string, what: string): string =>
  `remote sync document is refused: ${path} holds ${what}`;

// Far above anything a person types or a key file holds, and low enough that
// a document sent to freeze the page is refused before anything is applied.
export const MOST_FIELD_CHARS = 4_096;
export const MOST_SECRET_CHARS = 16_384;
export const MOST_KEY_CHARS = 262_144;
export const MOST_FORWARDS = 1_024;
export const MOST_ID_CHARS = 256;
// Entries of each of keys, groups, hosts and tombstones: address books of
// 50,000 hosts are real.
export const MOST_ENTRIES = 200_000;

type Check = (value: unknown, path: string) => unknown;

function fail(path: string): never {
  throw new Error(invalidAt(path));
}

/** In unicode mode a paired surrogate reads as one code point, so only a lone one matches. */
const UNSTORABLE = /[\0\p{Cs}]/u;

function checkStorable(v: string, path: string): void {
  const found = UNSTORABLE.exec(v);
  if (found) throw new Error(refusedTextAt(path, found[0] === "\0" ? NUL_CHARACTER : LONE_SURROGATE));
}

const textOfAtMost =
  (most: number): Check =>
  (v, path) => {
    if (typeof v !== "string") fail(path);
    if (v.length > most) throw new Error(tooLongAt(path, most) + " characters");
    checkStorable(v, path);
    return v;
  };
const text = textOfAtMost(MOST_FIELD_CHARS);
const secret = textOfAtMost(MOST_SECRET_CHARS);
const keyText = textOfAtMost(MOST_KEY_CHARS);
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
  public_key: nullable(keyText),
  has_passphrase: bool,
  private_key: nullable(keyText),
  passphrase: nullable(secret),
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

const forwardList: Check = (v, path) => {
  if (!Array.isArray(v)) fail(path);
  if (v.length > MOST_FORWARDS) throw new Error(tooLongAt(path, MOST_FORWARDS) + " forwards");
  return v.map((f, i) => forwardEntry(f, `${path}[${i}]`));
};

const hostEntry = entry<SyncHostEntry>({
  label: text,
  hostname: text,
  port: integer,
  username: text,
  auth_method: oneOf("password", "key", "agent"),
  key: nullable(text),
  group: nullable(text),
  has_password: bool,
  password: nullable(secret),
  host_fp_sha256: nullable(text),
  host_key_alg: nullable(text),
  disable_sftp: bool,
  disable_ssh: bool,
  forwards: forwardList,
  created_at: text,
  updated_at: text,
});

const MAPS = ["keys", "groups", "hosts", "tombstones"] as const;
type MapName = (typeof MAPS)[number];

async function members<T>(
  member: TopMember | undefined,
  path: MapName,
  check: (v: unknown, path: string) => T,
  breathe: () => Promise<void>,
): Promise<IdMap<T>> {
  const out = idMap<T>();
  if (member === undefined) return out;
  if (!("members" in member)) {
    // Only an object is read a member at a time; anything else is no map.
    if (member.value === null) return out;
    fail(path);
  }
  for (const [id, value] of member.members) {
    if (id.length > MOST_ID_CHARS) throw new Error(tooLongAt(`${path} (an id)`, MOST_ID_CHARS) + " characters");
    checkStorable(id, `${path} (an id)`);
    out[id] = check(value, `${path}.${id}`);
    await breathe();
  }
  return out;
}

/** A document's text: one string, or the pieces it came in, in order. */
export type DocumentText = string | readonly string[];

/** The whole text as one value, for a text that holds no object. */
function parseWhole(textOfDocument: DocumentText): SyncDocument {
  let parsed: unknown;
  try {
    parsed = JSON.parse(typeof textOfDocument === "string" ? textOfDocument : textOfDocument.join(""));
  } catch {
    throw new Error(NOT_JSON);
  }
  if (parsed === null) return emptySyncDocument();
  throw new Error(invalidAt("(document)"));
}

async function readMembers(textOfDocument: DocumentText, breathe: () => Promise<void>): Promise<Map<string, TopMember> | null> {
  try {
    return await parseObjectInSlices(textOfDocument, new Set(MAPS), MOST_ENTRIES, breathe);
  } catch (err) {
    if (err instanceof JsonSyntaxError) throw new Error(NOT_JSON);
    if (err instanceof TooManyMembers) throw new Error(tooLongAt(err.member, MOST_ENTRIES) + " entries");
    throw err;
  }
}

export async function parseRemoteDocument(textOfDocument: DocumentText): Promise<SyncDocument> {
  const breathe = workSlices();
  const top = await readMembers(textOfDocument, breathe);
  if (top === null) return parseWhole(textOfDocument);
  const format = top.get("format");
  if (format && "value" in format && typeof format.value === "number" && format.value > 1) throw new Error(NEWER_FORMAT);
  return {
    format: 1,
    keys: await members(top.get("keys"), "keys", keyEntry, breathe),
    groups: await members(top.get("groups"), "groups", groupEntry, breathe),
    hosts: await members(top.get("hosts"), "hosts", hostEntry, breathe),
    tombstones: await members(top.get("tombstones"), "tombstones", (v, path) => text(v, path) as string, breathe),
  };
}
