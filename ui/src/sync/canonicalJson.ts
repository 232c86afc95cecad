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
    if (typeof value !== "object" || value === null || Array.isArray(value)) {
      members.push(`${JSON.stringify(name)}:${canonicalJson(value)}`);
      continue;
    }
    const map = value as Record<string, unknown>;
    const entries: string[] = [];
    for (const id of Object.keys(map).sort()) {
      entries.push(`${JSON.stringify(id)}:${canonicalJson(map[id])}`);
      await breathe();
    }
    members.push(`${JSON.stringify(name)}:{${entries.join(",")}}`);
  }
  return `{${members.join(",")}}`;
}
