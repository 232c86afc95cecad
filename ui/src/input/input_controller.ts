// Pointer and clipboard input on the terminal canvas of one window: text
// selection by drag, word and line, copy and paste, mouse reports to programs
// that track the mouse, the wheel, links opened by a modified click, and
// keyboard focus on the capture area.

import type { MouseEventWire, RenderFrame, ScrollKindWire } from "../backend/wireTypes";
import type { SelectionRange } from "../backend/commandClient";
import { autoScrollStep } from "./auto_scroll";
import type { ClipboardAccess } from "./clipboard";
import type { InputSurface, LinkService, PaneBox } from "./input_surface";
import {
  expandLine,
  expandWord,
  orderedSelection,
  removeSelection,
  samePoint,
  selectionOf,
  setSelection,
  type SelectionMode,
  type SelectionPoint,
} from "./selection";
import { isTextField } from "./text_field";
import { WheelAccumulator } from "./wheel";

const MULTI_CLICK_MS = 400;
const AUTO_SCROLL_MS = 50;
/** Ctrl+V: lets a program that reads images from the clipboard take one. */
const PASTE_IMAGE_BYTE = 0x16;
/** Fails the clipboard write of a selection whose text came back empty. */
const NOTHING_TO_COPY = new Error("the selection holds no text");

export interface InputTabs {
  homeActive(): boolean;
  focusedTerminalId(): number | null;
  focusPane(paneId: number): void;
  latestFrame(paneId: number): RenderFrame | undefined;
}

export interface InputBackend {
  writeMouse(tabId: number, ev: MouseEventWire): Promise<void>;
  wheelScroll(tabId: number, rows: number, col: number, row: number): Promise<void>;
  scrollTab(tabId: number, kind: ScrollKindWire): Promise<void>;
  copySelectionText(tabId: number, range: SelectionRange): Promise<string>;
  writePaste(tabId: number, text: string): Promise<void>;
  writeInput(tabId: number, bytes: number[]): Promise<void>;
}

export interface InputControllerDeps {
  surface(): InputSurface | null;
  links(): LinkService | null;
  tabs: InputTabs;
  backend: InputBackend;
  clipboard: ClipboardAccess;
  /** The link modifier: Meta on a Mac, Ctrl elsewhere. */
  mac: boolean;
  openTerminalMenu(event: MouseEvent, paneUnderPointer: number | null): void;
  /** When the event happened (ms): double clicks are told by the user's timing, not by when the page got to them. */
  eventTime(e: MouseEvent): number;
  /** The user learns that a selection did not reach the clipboard. */
  copyFailed(reason: unknown): void;
}

interface CellHit {
  pane: PaneBox;
  frame: RenderFrame;
  col: number;
  row: number;
}

interface Reporting {
  button: number;
  pane: number;
  col: number;
  row: number;
}

interface HoverCell {
  pane: number;
  col: number;
  row: number;
}

// These sends are fire-and-forget: a lost one only loses that event.
function logFailure(command: string): (err: unknown) => void {
  return (err) => console.error(`${command} failed:`, err);
}

export type TerminalInputController = ReturnType<typeof createTerminalInputController>;

export function createTerminalInputController(deps: InputControllerDeps) {
  const { tabs, backend } = deps;
  const wheel = new WheelAccumulator();
  let lastClick: { at: number; point: SelectionPoint; count: number } | null = null;
  let dragging = false;
  let pendingAnchor: SelectionPoint | null = null;
  let dragEvent: MouseEvent | null = null;
  let autoScroll: ReturnType<typeof setInterval> | null = null;
  let reporting: Reporting | null = null;
  let hover: HoverCell | null = null;

  const scheduleDraw = () => deps.surface()?.scheduleDraw();
  const cell = () => deps.surface()?.cellSize() ?? { width: 1, height: 1 };
  const padding = () => deps.surface()?.panePadding() ?? 0;

  function canvasPoint(e: MouseEvent): { x: number; y: number } | null {
    const canvas = deps.surface()?.canvas();
    if (!canvas) return null;
    const rect = canvas.getBoundingClientRect();
    return { x: e.clientX - rect.left, y: e.clientY - rect.top };
  }

  function paneBox(paneId: number): PaneBox | undefined {
    return deps.surface()?.terminalPanes().find((p) => p.id === paneId);
  }

  function cellUnderPointer(e: MouseEvent): CellHit | null {
    const at = canvasPoint(e);
    const surface = deps.surface();
    if (!at || !surface) return null;
    const pane = surface.terminalPanes().find((p) => at.x >= p.x && at.x < p.x + p.w && at.y >= p.y && at.y < p.y + p.h);
    const frame = pane && tabs.latestFrame(pane.id);
    if (!pane || !frame) return null;
    const { width, height } = cell();
    const col = Math.floor((at.x - pane.x - padding()) / width);
    const row = Math.floor((at.y - pane.y - padding()) / height);
    if (col < 0 || row < 0 || col >= frame.cols || row >= frame.rows) return null;
    return { pane, frame, col, row };
  }

  /** Always against the focused pane, clamped into its grid, wherever the pointer is. */
  function selectionPoint(e: MouseEvent): SelectionPoint | null {
    const focused = tabs.focusedTerminalId();
    const pane = focused === null ? undefined : paneBox(focused);
    const at = canvasPoint(e);
    if (focused === null || !pane || !at) return null;
    const frame = tabs.latestFrame(focused);
    const cols = frame?.cols ?? 1;
    const rows = frame?.rows ?? 1;
    const { width, height } = cell();
    const clamp = (v: number, n: number) => Math.min(Math.max(v, 0), Math.max(0, n - 1));
    const col = clamp(Math.floor((at.x - pane.x - padding()) / width), cols);
    const row = clamp(Math.floor((at.y - pane.y - padding()) / height), rows);
    return { col, screenRow: (frame?.viewport_top ?? 0) + row };
  }

  function reportTarget(e: MouseEvent): CellHit | null {
    if (e.shiftKey) return null;
    const hit = cellUnderPointer(e);
    return hit && hit.frame.mouse_tracking ? hit : null;
  }

  const mouseWire = (action: MouseEventWire["action"], button: number, col: number, row: number, e?: MouseEvent) => ({
    action,
    button,
    col,
    row,
    shift: e?.shiftKey ?? false,
    ctrl: e?.ctrlKey ?? false,
    alt: e?.altKey ?? false,
    meta: e?.metaKey ?? false,
  });

  function focusTerminalInput(): void {
    const surface = deps.surface();
    (surface?.captureArea() ?? surface?.canvas())?.focus();
  }

  function changed(): void {
    scheduleDraw();
  }

  function stopAutoScroll(): void {
    if (autoScroll !== null) clearInterval(autoScroll);
    autoScroll = null;
  }

  function clearSelection(): void {
    stopAutoScroll();
    const focused = tabs.focusedTerminalId();
    if (focused !== null && removeSelection(focused)) changed();
  }

  /** Focuses the pane under the pointer and opens a link under a modified click; true when a link opened. */
  function focusAndOpenLink(e: MouseEvent, hit: CellHit | null): boolean {
    focusTerminalInput();
    if (hit && hit.pane.id !== tabs.focusedTerminalId()) tabs.focusPane(hit.pane.id);
    const linkModifier = deps.mac ? e.metaKey : e.ctrlKey;
    const canvas = deps.surface()?.canvas();
    if (!hit || !linkModifier || !canvas || e.target !== canvas) return false;
    const link = deps.links()?.linkAt(hit.frame, hit.col, hit.row);
    if (!link) return false;
    deps.links()!.openLink(link.url, link.source, hit.pane.id);
    e.preventDefault();
    return true;
  }

  function clickMode(p: SelectionPoint, now: number): SelectionMode {
    const repeat = lastClick !== null && now - lastClick.at < MULTI_CLICK_MS && samePoint(lastClick.point, p);
    const count = repeat ? lastClick!.count + 1 : 1;
    lastClick = { at: now, point: p, count };
    return count >= 3 ? "line" : count === 2 ? "word" : "char";
  }

  function onPointerDown(e: MouseEvent): void {
    if (tabs.homeActive()) return;
    const target = reportTarget(e);
    if (target && e.button >= 0 && e.button <= 2) {
      if (focusAndOpenLink(e, target)) return;
      reporting = { button: e.button, pane: target.pane.id, col: target.col, row: target.row };
      backend.writeMouse(target.pane.id, mouseWire("press", e.button, target.col, target.row, e)).catch(logFailure("write_mouse"));
      e.preventDefault();
      return;
    }
    if (e.button !== 0) return;
    if (focusAndOpenLink(e, cellUnderPointer(e))) return;
    const p = selectionPoint(e);
    const focused = tabs.focusedTerminalId();
    if (!p || focused === null) return;
    const mode = clickMode(p, deps.eventTime(e));
    if (removeSelection(focused)) changed();
    if (mode === "char") {
      pendingAnchor = p;
      dragging = true;
      return;
    }
    const frame = tabs.latestFrame(focused);
    const expanded = mode === "line" ? expandLine(frame?.cols ?? 1, p) : frame ? expandWord(frame, p) : null;
    if (!expanded) return;
    setSelection(focused, expanded);
    changed();
  }

  function extendSelection(e: MouseEvent): void {
    const q = selectionPoint(e);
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
    changed();
  }

  function dragScrollStep(e: MouseEvent) {
    const focused = tabs.focusedTerminalId();
    const pane = focused === null ? undefined : paneBox(focused);
    const at = canvasPoint(e);
    if (!pane || !at) return { direction: 0, rows: 0 };
    const top = pane.y + padding();
    return autoScrollStep(at.y - top, pane.h - 2 * padding(), cell().height);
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

  function onWindowPointerMove(e: MouseEvent): void {
    if (reporting) {
      const hit = cellUnderPointer(e);
      if (hit && hit.pane.id === reporting.pane && (hit.col !== reporting.col || hit.row !== reporting.row)) {
        reporting.col = hit.col;
        reporting.row = hit.row;
        backend
          .writeMouse(reporting.pane, mouseWire("motion", reporting.button, hit.col, hit.row, e))
          .catch(logFailure("write_mouse"));
      }
      return;
    }
    if (!dragging) return;
    dragEvent = e;
    extendSelection(e);
    updateAutoScroll(e);
  }

  function onWindowPointerUp(): void {
    if (reporting) {
      const r = reporting;
      reporting = null;
      backend.writeMouse(r.pane, mouseWire("release", r.button, r.col, r.row)).catch(logFailure("write_mouse"));
      return;
    }
    const created = dragging && pendingAnchor === null;
    dragging = false;
    pendingAnchor = null;
    dragEvent = null;
    stopAutoScroll();
    const focused = tabs.focusedTerminalId();
    const sel = focused === null ? undefined : selectionOf(focused);
    if (sel && !samePoint(sel.anchor, sel.head) && (created || sel.mode !== "char")) void copySelection();
  }

  function setCursor(): void {
    const canvas = deps.surface()?.canvas();
    const links = deps.links();
    if (canvas && links) canvas.style.cursor = links.linkCursor();
    scheduleDraw();
  }

  function onHostLeave(): void {
    hover = null;
    if (deps.links()?.clearLinkHover()) setCursor();
  }

  function onHostHover(e: MouseEvent): void {
    if (tabs.homeActive()) return;
    const canvas = deps.surface()?.canvas();
    const hit = dragging || !canvas || e.target !== canvas ? null : cellUnderPointer(e);
    if (!hit) {
      onHostLeave();
      return;
    }
    if (hover && hover.pane === hit.pane.id && hover.col === hit.col && hover.row === hit.row) return;
    hover = { pane: hit.pane.id, col: hit.col, row: hit.row };
    if (deps.links()?.updateLinkHover(hit.frame, hit.col, hit.row)) setCursor();
  }

  function onHostContextMenu(e: MouseEvent): void {
    e.preventDefault();
    e.stopPropagation();
    if (tabs.homeActive()) return;
    // A tracking program already got the right button as press and release.
    if (reportTarget(e)) return;
    deps.openTerminalMenu(e, cellUnderPointer(e)?.pane.id ?? null);
  }

  /** The link under the pointer, looked for only over the canvas itself. */
  function linkUnderPointer(e: MouseEvent): string | null {
    const canvas = deps.surface()?.canvas();
    const hit = canvas && e.target === canvas ? cellUnderPointer(e) : null;
    return (hit && deps.links()?.linkAt(hit.frame, hit.col, hit.row)?.url) ?? null;
  }

  function onHostWheel(e: WheelEvent): void {
    if (tabs.homeActive()) return;
    e.preventDefault();
    const rows = wheel.add(e, cell().height);
    if (rows === 0) return;
    const hit = cellUnderPointer(e);
    const pane = hit?.pane.id ?? tabs.focusedTerminalId();
    if (pane === null) return;
    backend.wheelScroll(pane, rows, hit?.col ?? 0, hit?.row ?? 0).catch(logFailure("wheel_scroll"));
  }

  function hasSelection(): boolean {
    const focused = tabs.focusedTerminalId();
    return focused !== null && selectionOf(focused) !== undefined;
  }

  async function copySelection(): Promise<void> {
    const focused = tabs.focusedTerminalId();
    const sel = focused === null ? undefined : selectionOf(focused);
    const frame = focused === null ? undefined : tabs.latestFrame(focused);
    if (!sel || !frame || samePoint(sel.anchor, sel.head)) return;
    const { start, end } = orderedSelection(sel);
    const answer = backend.copySelectionText(frame.tab_id, {
      startCol: start.col,
      startRow: start.screenRow,
      endCol: end.col,
      endRow: end.screenRow,
    });
    // The write starts now, inside the user's gesture, and waits for the text;
    // an empty or failed answer fails it and the clipboard keeps what it held.
    const written = deps.clipboard.writeText(answer.then((text) => text || Promise.reject(NOTHING_TO_COPY)));
    const [read, write] = await Promise.allSettled([answer, written]);
    const failure = read.status === "rejected" ? read : read.value && write.status === "rejected" ? write : null;
    if (!failure) return;
    console.error("copy failed:", failure.reason);
    deps.copyFailed(failure.reason);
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
    changed();
  }

  async function pasteToTerminal(pane: number | null = tabs.focusedTerminalId()): Promise<void> {
    if (pane === null) return;
    const text = await deps.clipboard.readText().catch(() => "");
    if (text) {
      await backend.writePaste(pane, text);
      return;
    }
    try {
      await deps.clipboard.readImage();
    } catch {
      return; // No image either: nothing to paste.
    }
    await backend.writeInput(pane, [PASTE_IMAGE_BYTE]);
  }

  /** The window's paste event outside text fields goes to the focused terminal. */
  function onWindowPaste(e: ClipboardEvent): void {
    if (isTextField(e.target)) return;
    const text = e.clipboardData?.getData("text") ?? "";
    const pane = tabs.focusedTerminalId();
    if (!text || pane === null) return;
    e.preventDefault();
    backend.writePaste(pane, text).catch(logFailure("write_paste"));
  }

  return {
    focusTerminalInput,
    hasSelection,
    copySelection,
    selectAllVisible,
    clearSelection,
    pasteToTerminal,
    onPointerDown,
    onWindowPointerMove,
    onWindowPointerUp,
    onHostHover,
    onHostLeave,
    onHostContextMenu,
    onHostWheel,
    onWindowPaste,
    linkUnderPointer,
  };
}
