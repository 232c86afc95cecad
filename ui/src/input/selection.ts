// Text selections of the terminal panes, in absolute rows so a selection
// stays on its text while the view scrolls. One per pane; each pane shows its
// own, and the input operations act on the focused pane's.

import { ref } from "vue";
import type { RenderFrame } from "../backend/wireTypes";
import { onPaneDisposed } from "../stores/paneDisposers";

export interface SelectionPoint {
  col: number;
  /** The frame's viewport_top plus the row within the viewport. */
  screenRow: number;
}

export type SelectionMode = "char" | "word" | "line";

export interface TerminalSelection {
  anchor: SelectionPoint;
  head: SelectionPoint;
  mode: SelectionMode;
}

const selections = new Map<number, TerminalSelection>();

/** Moves on every change of any selection; the view redraws on it. */
export const selectionTick = ref(0);

onPaneDisposed((pane) => {
  if (selections.delete(pane)) selectionTick.value += 1;
});

export function selectionOf(paneId: number): TerminalSelection | undefined {
  return selections.get(paneId);
}

export function setSelection(paneId: number, selection: TerminalSelection): void {
  selections.set(paneId, selection);
  selectionTick.value += 1;
}

/** True when the pane had a selection. */
export function removeSelection(paneId: number): boolean {
  if (!selections.delete(paneId)) return false;
  selectionTick.value += 1;
  return true;
}

export function samePoint(a: SelectionPoint, b: SelectionPoint): boolean {
  return a.col === b.col && a.screenRow === b.screenRow;
}

/** Start and end in reading order. */
export function orderedSelection(sel: TerminalSelection): { start: SelectionPoint; end: SelectionPoint } {
  const { anchor, head } = sel;
  const anchorFirst = anchor.screenRow < head.screenRow || (anchor.screenRow === head.screenRow && anchor.col <= head.col);
  return anchorFirst ? { start: anchor, end: head } : { start: head, end: anchor };
}

const WORD_PUNCTUATION = new Set(["_", "-", ".", "/"].map((c) => c.codePointAt(0)!));

export function isWordCodePoint(c: number): boolean {
  if (c === 0) return false;
  const ascii = (c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x5a) || (c >= 0x61 && c <= 0x7a);
  return ascii || WORD_PUNCTUATION.has(c) || c > 127;
}

/** The run of word characters around the clicked cell; the clicked cell is always part of it. */
export function expandWord(frame: RenderFrame, p: SelectionPoint): TerminalSelection | null {
  const row = p.screenRow - frame.viewport_top;
  if (row < 0 || row >= frame.rows) return null;
  const isWord = (col: number) => isWordCodePoint(frame.cells[row * frame.cols + col]?.ch ?? 0);
  let left = p.col;
  while (left > 0 && isWord(left - 1)) left--;
  let right = p.col;
  while (right < frame.cols - 1 && isWord(right + 1)) right++;
  return { anchor: { col: left, screenRow: p.screenRow }, head: { col: right, screenRow: p.screenRow }, mode: "word" };
}

export function expandLine(cols: number, p: SelectionPoint): TerminalSelection {
  return { anchor: { col: 0, screenRow: p.screenRow }, head: { col: Math.max(0, cols - 1), screenRow: p.screenRow }, mode: "line" };
}
