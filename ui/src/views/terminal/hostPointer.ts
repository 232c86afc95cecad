// The terminal host's pointer events as far as the display needs them:
// focusing the pane under a press, hovering links and opening them with the
// primary modifier held. Selection and mouse reporting belong to the input
// controller.

import { focusPane, isSshPane, latestFrame, tabStoreView } from "../../stores/tabStore";
import { clearLinkHover, linkAt, linkCursor, openLink, updateLinkHover } from "../../terminal/links";
import { cellAt, scheduleDraw } from "../../terminal/surface";
import { terminalHost } from "../../app/terminalHost";

let lastCell: { paneId: number; col: number; row: number } | null = null;

function showLinkChange(canvas: HTMLCanvasElement | null, changed: boolean): void {
  if (!changed) return;
  if (canvas) canvas.style.cursor = linkCursor();
  scheduleDraw();
}

/** Cmd on macOS (the page start marks the platform on the root element), Ctrl elsewhere. */
function primaryModifier(event: MouseEvent): boolean {
  return document.documentElement.classList.contains("platform-macos") ? event.metaKey : event.ctrlKey;
}

export function onPointerDown(event: MouseEvent): void {
  if (tabStoreView.active.value?.kind !== "workspace") return;
  const cell = cellAt(event.clientX, event.clientY);
  terminalHost().focusTerminalInput();
  if (!cell) return;
  focusPane(tabStoreView.activeId.value, cell.paneId);
  scheduleDraw();
  const frame = latestFrame(cell.paneId);
  if (event.button !== 0 || !primaryModifier(event) || !frame) return;
  const link = linkAt(frame, cell.col, cell.row);
  if (link) {
    event.preventDefault();
    void openLink(link.url, link.source, !isSshPane(cell.paneId));
  }
}

export function onHostHover(event: MouseEvent, canvas: HTMLCanvasElement | null): void {
  const cell = event.target === canvas ? cellAt(event.clientX, event.clientY) : null;
  const frame = cell && latestFrame(cell.paneId);
  if (!cell || !frame) {
    lastCell = null;
    showLinkChange(canvas, clearLinkHover());
    return;
  }
  if (lastCell && lastCell.paneId === cell.paneId && lastCell.col === cell.col && lastCell.row === cell.row) return;
  lastCell = cell;
  showLinkChange(canvas, updateLinkHover(frame, cell.col, cell.row));
}

export function onHostLeave(canvas: HTMLCanvasElement | null): void {
  lastCell = null;
  showLinkChange(canvas, clearLinkHover());
}

export function forgetHoverCell(): void {
  lastCell = null;
}
