// One text per value: members sorted by name at every level, arrays in
// order, undefined written as null, no whitespace. Equal documents give
// equal texts on every device, so the text serves for equality, for the
// merge's tie-break and as the uploaded form.

import { workSlices } from "./workSlices";

export function canonicalJson(value: unknown): string {
  if (value === undefined || value === null) return "null";
  if (Array.isArray(value)) return `[${value.map(canonicalJson).join(",")}]`;
  if (typeof value === "object") {
    const record = value as Record<string, unknown>;
    const members = Object.keys(record)
      .sort()
      .map((name) => `${JSON.stringify(name)}:${canonicalJson(record[name])}`);
    return `{${members.join(",")}}`;
  }
  return JSON.stringify(value) ?? "null";
}

// Entries joined into one piece of text at a time: joining tens of thousands
// at once is one long task.
const ENTRIES_PER_PIECE = 500;

/**
 * The same text as `canonicalJson(doc)` for a document whose members are
 * id maps, written entry by entry in slices of work (`workSlices`), so a
 * document of tens of thousands of entries never holds the page.
 */
export async function canonicalJsonInSlices(doc: object): Promise<string> {
  const breathe = workSlices();
  const members: string[] = [];
  const record = doc as Record<string, unknown>;
  for (const name of Object.keys(record).sort()) {
    const value = record[name];
    if (!isIdMap(value)) {
      members.push(`${JSON.stringify(name)}:${canonicalJson(value)}`);
      continue;
    }
    const pieces: string[] = [];
    let entries: string[] = [];
    for (const id of Object.keys(value).sort()) {
      entries.push(`${JSON.stringify(id)}:${canonicalJson(value[id])}`);
      if (entries.length === ENTRIES_PER_PIECE) {
        pieces.push(entries.join(","));
        entries = [];
      }
      await breathe();
    }
    if (entries.length > 0) pieces.push(entries.join(","));
    members.push(`${JSON.stringify(name)}:{${pieces.join(",")}}`);
  }
  return `{${members.join(",")}}`;
}

/**
 * Whether `canonicalJson(a) === canonicalJson(b)` for two documents whose
 * members are id maps, compared entry by entry in slices of work, without
 * writing either document's text.
 */
export async function sameCanonicalJsonInSlices(a: object, b: object): Promise<boolean> {
  const breathe = workSlices();
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  const names = Object.keys(left);
  if (names.length !== Object.keys(right).length) return false;
  for (const name of names) {
    if (!Object.prototype.hasOwnProperty.call(right, name)) return false;
    const l = left[name];
    const r = right[name];
    if (!isIdMap(l) || !isIdMap(r)) {
      if (canonicalJson(l) !== canonicalJson(r)) return false;
      continue;
    }
    if (!(await sameEntriesInSlices(l, r, breathe))) return false;
  }
  return true;
}

/**
 * Whether two id maps have the same canonical JSON, compared entry by entry,
 * awaiting `breathe` after each.
 */
export async function sameEntriesInSlices(
  l: Record<string, unknown>,
  r: Record<string, unknown>,
  breathe: () => Promise<void>,
): Promise<boolean> {
  const ids = Object.keys(l);
  if (ids.length !== Object.keys(r).length) return false;
  for (const id of ids) {
    if (!Object.prototype.hasOwnProperty.call(r, id)) return false;
    if (l[id] !== r[id] && canonicalJson(l[id]) !== canonicalJson(r[id])) return false;
    await breathe();
  }
  return true;
}

function isIdMap(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
