// Pointer and clipboard input on the terminal canvas of one window: text
// selection by drag, word and line, copy and paste, mouse reports to programs
// that track the mouse, the wheel, links opened by a modified click, and
// keyboard focus on the capture area. Each concern is its own module; this
// one routes the canvas's events between them.

import type { ClipboardAccess } from "./clipboard";
import { createClipboardTransfer } from "./clipboardTransfer";
import type { InputBackend, InputSurface, InputTabs, LinkService } from "./inputSurface";
import { createLinkPointer } from "./linkPointer";
import { createMouseReporting } from "./mouseReporting";
import { createPointerGeometry } from "./pointerGeometry";
import { createSelectionGestures } from "./selectionGestures";
import { logFailure } from "./sendFailure";
import { WheelAccumulator } from "./wheel";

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

export type TerminalInputController = ReturnType<typeof createTerminalInputController>;

export function createTerminalInputController(deps: InputControllerDeps) {
  const { tabs, backend } = deps;
  const wheel = new WheelAccumulator();
  const geometry = createPointerGeometry(deps.surface, tabs);
  const reports = createMouseReporting(geometry, backend);
  const clipboard = createClipboardTransfer(deps);
  const selection = createSelectionGestures({
    geometry,
    tabs,
    backend,
    scheduleDraw: () => deps.surface()?.scheduleDraw(),
    eventTime: deps.eventTime,
    copySelection: clipboard.copySelection,
  });
  const links = createLinkPointer({
    surface: deps.surface,
    links: deps.links,
    geometry,
    tabs,
    mac: deps.mac,
    focusTerminalInput,
    selecting: selection.isDragging,
  });

  function focusTerminalInput(): void {
    const surface = deps.surface();
    (surface?.captureArea() ?? surface?.canvas())?.focus();
  }

  function onPointerDown(e: MouseEvent): void {
    if (tabs.homeActive()) return;
    const target = reports.reportTarget(e);
    if (target && e.button >= 0 && e.button <= 2) {
      if (links.focusAndOpenLink(e, target)) return;
      reports.press(e, target);
      return;
    }
    if (e.button !== 0) return;
    if (links.focusAndOpenLink(e, geometry.cellUnderPointer(e))) return;
    selection.begin(e);
  }

  function onWindowPointerMove(e: MouseEvent): void {
    if (reports.active()) reports.motion(e);
    else selection.drag(e);
  }

  function onWindowPointerUp(): void {
    if (reports.active()) reports.release();
    else selection.end();
  }

  function onHostContextMenu(e: MouseEvent): void {
    e.preventDefault();
    e.stopPropagation();
    if (tabs.homeActive()) return;
    // A tracking program already got the right button as press and release.
    if (reports.reportTarget(e)) return;
    deps.openTerminalMenu(e, geometry.cellUnderPointer(e)?.pane.id ?? null);
  }

  function onHostWheel(e: WheelEvent): void {
    if (tabs.homeActive()) return;
    e.preventDefault();
    const rows = wheel.add(e, geometry.cell().height);
    if (rows === 0) return;
    const hit = geometry.cellUnderPointer(e);
    const pane = hit?.pane.id ?? tabs.focusedTerminalId();
    if (pane === null) return;
    backend.wheelScroll(pane, rows, hit?.col ?? 0, hit?.row ?? 0).catch(logFailure("wheel_scroll"));
  }

  return {
    focusTerminalInput,
    hasSelection: selection.hasSelection,
    copySelection: clipboard.copySelection,
    selectAllVisible: selection.selectAllVisible,
    clearSelection: selection.clearSelection,
    pasteToTerminal: clipboard.pasteToTerminal,
    onPointerDown,
    onWindowPointerMove,
    onWindowPointerUp,
    onHostHover: links.onHostHover,
    onHostLeave: links.onHostLeave,
    onHostContextMenu,
    onHostWheel,
    onWindowPaste: clipboard.onWindowPaste,
    linkUnderPointer: links.linkUnderPointer,
  };
}
