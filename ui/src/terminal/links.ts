// Links in terminal output: OSC 8 hyperlinks reported with the frame, and
// plain http(s) URLs found in the text, also when the terminal wrapped them
// over several rows. Keeps the link under the pointer for underlining.

import * as backend from "../backend/commandClient";
import { systemClipboard } from "../input/clipboard";
import type { RenderFrame } from "../backend/wireTypes";
import { onPaneDisposed } from "../stores/paneDisposers";
import { F_SPACER_TAIL, F_UNDERLINE, F_WIDE } from "./flags";

export interface LinkSpanHit {
  viewportRow: number;
  c0: number;
  c1: number;
}

export type LinkSource = "osc8" | "regex";

export interface LinkHit {
  url: string;
  source: LinkSource;
  spans: LinkSpanHit[];
}

export interface HoveredLink extends LinkHit {
  tabId: number;
  generation: number;
}

interface HoverPoint {
  tabId: number;
  col: number;
  viewportRow: number;
  generation: number;
}

interface RowText {
  text: string[];
  colOf: number[];
}

const MAX_WRAP_ROWS = 4;
const URL_PATTERN = /https?:\/\/[^\s<>"'`]+/giu;
const URL_WHOLE = /^https?:\/\/.+$/isu;
const TRAILING_PUNCTUATION = new Set([".", ",", ";", ":", "!", "?", "'", '"']);
const OPENING_OF: Record<string, string> = { ")": "(", "]": "[", "}": "{" };

const rowTextCaches = new Map<number, { generation: number; rows: Map<number, RowText> }>();
let hoverPoint: HoverPoint | null = null;
let hovered: HoveredLink | null = null;
let contextLink: string | null = null;

onPaneDisposed((pane) => rowTextCaches.delete(pane));

function widen(frame: RenderFrame, row: number, c1: number): number {
  const cell = frame.cells[row * frame.cols + c1];
  return cell && cell.flags & F_WIDE && c1 + 1 < frame.cols ? c1 + 1 : c1;
}

export function osc8LinkAt(frame: RenderFrame, col: number, row: number): LinkHit | null {
  const span = frame.link_spans.find((s) => s.row === row && s.c0 <= col && col <= s.c1);
  if (!span) return null;
  const url = frame.links[span.link];
  if (url === undefined) return null;
  const spans = frame.link_spans
    .filter((s) => s.link === span.link)
    .map((s) => ({ viewportRow: s.row, c0: s.c0, c1: widen(frame, s.row, s.c1) }));
  return { url, source: "osc8", spans };
}

/** The row's characters (one per code point, a space for an empty cell) and the column of each. */
export function rowText(frame: RenderFrame, row: number): RowText {
  let cache = rowTextCaches.get(frame.tab_id);
  if (!cache || cache.generation !== frame.generation) {
    cache = { generation: frame.generation, rows: new Map() };
    rowTextCaches.set(frame.tab_id, cache);
  }
  let built = cache.rows.get(row);
  if (!built) {
    built = buildRowText(frame, row);
    cache.rows.set(row, built);
  }
  return built;
}

function buildRowText(frame: RenderFrame, row: number): RowText {
  const text: string[] = [];
  const colOf: number[] = [];
  for (let col = 0; col < frame.cols; col++) {
    const cell = frame.cells[row * frame.cols + col];
    if (!cell || cell.flags & F_SPACER_TAIL) continue;
    text.push(cell.ch === 0 ? " " : String.fromCodePoint(cell.ch));
    colOf.push(col);
  }
  return { text, colOf };
}

/** A full last column is taken as a soft wrap onto the next row. */
function continues(frame: RenderFrame, row: number): boolean {
  const last = frame.cells[row * frame.cols + frame.cols - 1];
  return last !== undefined && last.ch !== 0;
}

/** Removes trailing punctuation and closing brackets that have no opening partner in the match. */
export function trimUrlTail(match: string): string {
  const chars = [...match];
  for (;;) {
    const last = chars[chars.length - 1];
    if (last === undefined) break;
    if (TRAILING_PUNCTUATION.has(last)) {
      chars.pop();
      continue;
    }
    const opening = OPENING_OF[last];
    if (!opening) break;
    let balance = 0;
    for (const c of chars) balance += c === opening ? 1 : c === last ? -1 : 0;
    if (balance >= 0) break;
    chars.pop();
  }
  return chars.join("");
}

/** Every URL of a text as [start, end) in characters, after trimming. */
export function findUrls(chars: string[]): { start: number; end: number; url: string }[] {
  const text = chars.join("");
  const found: { start: number; end: number; url: string }[] = [];
  for (const m of text.matchAll(URL_PATTERN)) {
    const url = trimUrlTail(m[0]);
    if (!URL_WHOLE.test(url)) continue;
    const start = [...text.slice(0, m.index)].length;
    found.push({ start, end: start + [...url].length, url });
  }
  return found;
}

export function urlLinkAt(frame: RenderFrame, col: number, row: number): LinkHit | null {
  let s = row;
  while (s > 0 && row - s < MAX_WRAP_ROWS && continues(frame, s - 1)) s--;
  let e = row;
  while (e < frame.rows - 1 && e - row < MAX_WRAP_ROWS && continues(frame, e)) e++;
  const pieces: { row: number; start: number; colOf: number[] }[] = [];
  const joined: string[] = [];
  for (let r = s; r <= e; r++) {
    const rt = rowText(frame, r);
    pieces.push({ row: r, start: joined.length, colOf: rt.colOf });
    for (const c of rt.text) joined.push(c);
  }
  const own = pieces[row - s];
  if (own.colOf.length === 0) return null;
  let f = 0;
  for (let i = 0; i < own.colOf.length; i++) if (own.colOf[i] <= col) f = i;
  const d = own.start + f;
  const link = findUrls(joined).find((u) => u.start <= d && d < u.end);
  if (!link) return null;
  const ranges = new Map<number, { c0: number; c1: number }>();
  for (let k = link.start; k < link.end; k++) {
    let piece = pieces[0];
    for (const candidate of pieces) if (candidate.start <= k) piece = candidate;
    const c = piece.colOf[k - piece.start];
    const range = ranges.get(piece.row);
    if (!range) ranges.set(piece.row, { c0: c, c1: c });
    else {
      range.c0 = Math.min(range.c0, c);
      range.c1 = Math.max(range.c1, c);
    }
  }
  const spans = [...ranges.entries()]
    .sort((a, b) => a[0] - b[0])
    .map(([r, range]) => ({ viewportRow: r, c0: range.c0, c1: widen(frame, r, range.c1) }));
  return { url: link.url, source: "regex", spans };
}

export function linkAt(frame: RenderFrame, col: number, viewportRow: number): LinkHit | null {
  if (viewportRow < 0 || viewportRow >= frame.rows || col < 0 || col >= frame.cols) return null;
  return osc8LinkAt(frame, col, viewportRow) ?? urlLinkAt(frame, col, viewportRow);
}

function sameLink(a: HoveredLink | null, b: HoveredLink | null): boolean {
  if (a === null || b === null) return a === b;
  return (
    a.tabId === b.tabId &&
    a.url === b.url &&
    a.spans.length === b.spans.length &&
    a.spans.every((s, i) => s.viewportRow === b.spans[i].viewportRow && s.c0 === b.spans[i].c0 && s.c1 === b.spans[i].c1)
  );
}

export function updateLinkHover(frame: RenderFrame, col: number, viewportRow: number): boolean {
  hoverPoint = { tabId: frame.tab_id, col, viewportRow, generation: frame.generation };
  const hit = linkAt(frame, col, viewportRow);
  const next = hit ? { ...hit, tabId: frame.tab_id, generation: frame.generation } : null;
  const changed = !sameLink(hovered, next);
  hovered = next;
  return changed;
}

export function clearLinkHover(): boolean {
  hoverPoint = null;
  const had = hovered !== null;
  hovered = null;
  return had;
}

export function refreshLinkHover(frame: RenderFrame): boolean {
  if (!hoverPoint || hoverPoint.tabId !== frame.tab_id || hoverPoint.generation === frame.generation) return false;
  return updateLinkHover(frame, hoverPoint.col, hoverPoint.viewportRow);
}

export function hoveredLink(): HoveredLink | null {
  return hovered;
}

/** The frame with the hovered link's cells underlined; the stored frame is left as it is. */
export function underlineHoveredLink(frame: RenderFrame): RenderFrame {
  const link = hovered;
  if (!link || link.tabId !== frame.tab_id || link.generation !== frame.generation) return frame;
  const cells = frame.cells.slice();
  for (const span of link.spans) {
    for (let c = span.c0; c <= span.c1; c++) {
      const i = span.viewportRow * frame.cols + c;
      const cell = cells[i];
      if (cell) cells[i] = { ...cell, flags: cell.flags | F_UNDERLINE };
    }
  }
  return { ...frame, cells };
}

export function linkCursor(): string {
  return hovered ? "pointer" : "";
}

function schemeOf(url: string): string {
  const colon = url.indexOf(":");
  return colon < 0 ? "" : url.slice(0, colon).toLowerCase();
}

/**
 * Whether a link may be opened. `file:` links come only from OSC 8, and only
 * from a local pane: a program on a remote host cannot name a local file.
 */
export function linkAllowed(url: string, source: LinkSource, fromLocalPane: boolean): boolean {
  const scheme = schemeOf(url);
  if (scheme === "http" || scheme === "https" || scheme === "mailto") return true;
  return scheme === "file" && source === "osc8" && fromLocalPane;
}

export async function openLink(url: string, source: LinkSource, fromLocalPane: boolean): Promise<void> {
  if (!linkAllowed(url, source, fromLocalPane)) {
    console.warn("refusing to open link with disallowed scheme:", url);
    return;
  }
  try {
    await backend.localOpen(url);
  } catch (err) {
    console.error("failed to open link:", err);
  }
}

export function rememberContextLink(url: string | null): void {
  contextLink = url;
}

export function contextLinkUrl(): string | null {
  return contextLink;
}

export async function copyContextLink(): Promise<void> {
  if (contextLink === null) return;
  try {
    await systemClipboard.writeText(contextLink);
  } catch (err) {
    console.error("copy link failed:", err);
  }
}
