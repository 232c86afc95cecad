// Selecting text in the focused pane with the pointer: a drag selects
// characters, a double click a word, a triple click a line; a drag past the
// pane's top or bottom edge scrolls the view while it lasts.

import { autoScrollStep } from "./autoScroll";
import type { InputBackend, InputTabs } from "./inputSurface";
import type { PointerGeometry } from "./pointerGeometry";
import {
  expandLine,
  expandWord,
  removeSelection,
  samePoint,
  selectionOf,
  setSelection,
  type SelectionMode,
  type SelectionPoint,
} from "./selection";
import { logFailure } from "./sendFailure";

const MULTI_CLICK_MS = 400;
const AUTO_SCROLL_MS = 50;

export interface SelectionGestureDeps {
  geometry: PointerGeometry;
  tabs: InputTabs;
  backend: InputBackend;
  scheduleDraw(): void;
  /** When the event happened (ms): double clicks are told by the user's timing, not by when the page got to them. */
  eventTime(e: MouseEvent): number;
  /** A finished selection goes to the clipboard. */
  copySelection(): Promise<void>;
}

export function createSelectionGestures({ geometry, tabs, backend, scheduleDraw, eventTime, copySelection }: SelectionGestureDeps) {
  let lastClick: { at: number; point: SelectionPoint; count: number } | null = null;
  let dragging = false;
  let pendingAnchor: SelectionPoint | null = null;
  let dragEvent: MouseEvent | null = null;
  let autoScroll: ReturnType<typeof setInterval> | null = null;

  function stopAutoScroll(): void {
    if (autoScroll !== null) clearInterval(autoScroll);
    autoScroll = null;
  }

  function clearSelection(): void {
    stopAutoScroll();
    const focused = tabs.focusedTerminalId();
    if (focused !== null && removeSelection(focused)) scheduleDraw();
  }

  function clickMode(p: SelectionPoint, now: number): SelectionMode {
    const repeat = lastClick !== null && now - lastClick.at < MULTI_CLICK_MS && samePoint(lastClick.point, p);
    const count = repeat ? lastClick!.count + 1 : 1;
    lastClick = { at: now, point: p, count };
    return count >= 3 ? "line" : count === 2 ? "word" : "char";
  }

  /** A primary press: a character selection starts with the first move; a word or line is selected at once. */
  function begin(e: MouseEvent): void {
    const p = geometry.selectionPoint(e);
    const focused = tabs.focusedTerminalId();
    if (!p || focused === null) return;
    const mode = clickMode(p, eventTime(e));
    if (removeSelection(focused)) scheduleDraw();
    if (mode === "char") {
      pendingAnchor = p;
      dragging = true;
      return;
    }
    const frame = tabs.latestFrame(focused);
    const expanded = mode === "line" ? expandLine(frame?.cols ?? 1, p) : frame ? expandWord(frame, p) : null;
    if (!expanded) return;
    setSelection(focused, expanded);
    scheduleDraw();
  }

  function extendSelection(e: MouseEvent): void {
    const q = geometry.selectionPoint(e);
    const focused = tabs.focusedTerminalId();
    if (!q || focused === null) return;
    if (pendingAnchor) {
      if (samePoint(q, pendingAnchor)) return;
      setSelection(focused, { anchor: pendingAnchor, head: q, mode: "char" });
      pendingAnchor = null;
    } else {
      const sel = selectionOf(focused);
      if (!sel) return;
      setSelection(focused, { ...sel, head: q });
    }
    scheduleDraw();
  }

  function dragScrollStep(e: MouseEvent) {
    const focused = tabs.focusedTerminalId();
    const pane = focused === null ? undefined : geometry.paneBox(focused);
    const at = geometry.canvasPoint(e);
    if (!pane || !at) return { direction: 0, rows: 0 };
    const top = pane.y + geometry.padding();
    return autoScrollStep(at.y - top, pane.h - 2 * geometry.padding(), geometry.cell().height);
  }

  function autoScrollTick(): void {
    const focused = tabs.focusedTerminalId();
    const step = dragEvent ? dragScrollStep(dragEvent) : { direction: 0, rows: 0 };
    if (!dragging || !dragEvent || step.direction === 0 || focused === null) {
      stopAutoScroll();
      return;
    }
    backend.scrollTab(focused, { kind: "delta", delta: step.direction * step.rows }).catch(logFailure("scroll_tab"));
    extendSelection(dragEvent);
  }

  function updateAutoScroll(e: MouseEvent): void {
    if (dragScrollStep(e).direction === 0) stopAutoScroll();
    else if (autoScroll === null) autoScroll = setInterval(autoScrollTick, AUTO_SCROLL_MS);
  }

  function drag(e: MouseEvent): void {
    if (!dragging) return;
    dragEvent = e;
    extendSelection(e);
    updateAutoScroll(e);
  }

  /** The release copies a selection this drag made, or a word or line selection. */
  function end(): void {
    const created = dragging && pendingAnchor === null;
    dragging = false;
    pendingAnchor = null;
    dragEvent = null;
    stopAutoScroll();
    const focused = tabs.focusedTerminalId();
    const sel = focused === null ? undefined : selectionOf(focused);
    if (sel && !samePoint(sel.anchor, sel.head) && (created || sel.mode !== "char")) void copySelection();
  }

  function isDragging(): boolean {
    return dragging;
  }

  function hasSelection(): boolean {
    const focused = tabs.focusedTerminalId();
    return focused !== null && selectionOf(focused) !== undefined;
  }

  function selectAllVisible(): void {
    const focused = tabs.focusedTerminalId();
    const frame = focused === null ? undefined : tabs.latestFrame(focused);
    if (focused === null || !frame || frame.cols <= 0 || frame.rows <= 0) return;
    const top = frame.viewport_top;
    setSelection(focused, {
      anchor: { col: 0, screenRow: top },
      head: { col: frame.cols - 1, screenRow: top + frame.rows - 1 },
      mode: "char",
    });
    scheduleDraw();
  }

  return { begin, drag, end, isDragging, clearSelection, hasSelection, selectAllVisible };
}
