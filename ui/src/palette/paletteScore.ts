// Fuzzy matching of the palette's query and the rows it shows: scores, the
// sort by score, and grouping under section headers while the query is empty.

import type { PaletteCommand } from "./paletteCommand";

const WORD_SEPARATORS = new Set(["/", "-", "_", ".", ":"]);

function startsWord(text: string, i: number): boolean {
  if (i === 0) return true;
  const before = text[i - 1];
  return /\s/.test(before) || WORD_SEPARATORS.has(before);
}

/**
 * Greedy subsequence score: every matched character earns 1, +3 when it
 * continues the previous match, +4 at a word start; -1 when the query does
 * not match whole.
 */
export function fuzzyScore(query: string, text: string): number {
  if (query === "") return 0;
  const q = query.toLowerCase();
  const t = text.toLowerCase();
  let score = 0;
  let at = 0;
  let last = -2;
  for (let i = 0; i < t.length && at < q.length; i += 1) {
    if (t[i] !== q[at]) continue;
    let bonus = 1;
    if (last === i - 1) bonus += 3;
    if (startsWord(t, i)) bonus += 4;
    score += bonus;
    last = i;
    at += 1;
  }
  return at === q.length ? score : -1;
}

const fieldScore = (query: string, text: string | undefined) => (text === undefined ? -1 : fuzzyScore(query, text));

/** A title match counts double against subtitle and keyword matches. */
export function commandScore(query: string, command: PaletteCommand): number {
  if (query === "") return 0;
  const t = fuzzyScore(query, command.title);
  const s = Math.max(fieldScore(query, command.subtitle), fieldScore(query, command.keywords));
  if (t < 0 && s < 0) return -1;
  return Math.max(2 * t, s);
}

export const SECTION_ORDER = ["Create", "Panels", "Layout", "SSH", "Navigate", "Window", "Tab"];
const NO_SECTION = "Other";

export type PaletteRow =
  | { kind: "header"; section: string }
  | { kind: "command"; command: PaletteCommand; index: number };

function sectionRank(a: string, b: string): number {
  const ia = SECTION_ORDER.indexOf(a);
  const ib = SECTION_ORDER.indexOf(b);
  if (ia >= 0 && ib >= 0) return ia - ib;
  if (ia >= 0) return -1;
  if (ib >= 0) return 1;
  return a.localeCompare(b);
}

function grouped(commands: PaletteCommand[]): (PaletteCommand | string)[] {
  const groups = new Map<string, PaletteCommand[]>();
  for (const c of commands) {
    const section = c.section ?? NO_SECTION;
    groups.set(section, [...(groups.get(section) ?? []), c]);
  }
  const names = [...groups.keys()].sort(sectionRank);
  return names.flatMap((name) => [name, ...groups.get(name)!]);
}

/** The rows of one level for a query: headers only while the query is empty and some command has a section. */
export function visibleRows(commands: PaletteCommand[], query: string): PaletteRow[] {
  const q = query.trim();
  const scored = commands
    .map((command) => ({ command, score: commandScore(q, command) }))
    .filter((s) => s.score >= 0);
  if (q !== "") scored.sort((a, b) => b.score - a.score || a.command.title.localeCompare(b.command.title));
  const ordered = scored.map((s) => s.command);
  const items = q === "" && ordered.some((c) => c.section !== undefined) ? grouped(ordered) : ordered;
  let index = 0;
  return items.map((item) =>
    typeof item === "string" ? { kind: "header", section: item } : { kind: "command", command: item, index: index++ },
  );
}

/** Arrow-key movement with wrap-around; stays put when nothing is listed. */
export function stepSelection(index: number, step: number, count: number): number {
  if (count === 0) return index;
  return (index + step + count) % count;
}
