// A press on "+" (or on a "+" menu entry) that can be dragged: released in
// the bar it opens normally, on a pane it splits that pane, out of the window
// it opens in another or a new window.

import {
  beginCrossWindowDrag,
  clearDragFeedback,
  DRAG_START_DISTANCE,
  dropNewPanelHere,
  endCrossWindowDrag,
  isTearOffGesture,
  moveNewPanelOut,
  showDragFeedback,
  trackPointer,
} from "../crossWindow/crossWindowDrag";
import type { PanelKind } from "../layout/tree";
import { openPanelTab } from "../stores/tabs/openTabs";
import { isOverTerminalArea } from "../terminal/surface";

export type PlusKind = "terminal" | PanelKind;

export const PLUS_LABELS: Record<PlusKind, string> = { terminal: "New terminal", files: "File Browser", git: "Git" };

export interface PlusEvents {
  barContains(x: number, y: number): boolean;
  requestNewTab(withCwd: boolean): void;
  newTabWorkspace(x: number, y: number, withCwd: boolean): void;
  newTabWindow(screenX: number, screenY: number, withCwd: boolean): void;
}

export function createPlusGesture(events: PlusEvents) {
  let gesture: { kind: PlusKind; startX: number; startY: number; active: boolean } | null = null;

  function openNormally(kind: PlusKind, withCwd: boolean): void {
    if (kind === "terminal") events.requestNewTab(withCwd);
    else openPanelTab({ kind });
  }

  function onMove(e: MouseEvent): void {
    const g = gesture;
    if (!g) return;
    if (!g.active) {
      if (Math.hypot(e.screenX - g.startX, e.screenY - g.startY) < DRAG_START_DISTANCE) return;
      g.active = true;
      void beginCrossWindowDrag(PLUS_LABELS[g.kind]);
    }
    if (events.barContains(e.clientX, e.clientY)) {
      clearDragFeedback();
      trackPointer(e.screenX, e.screenY, true);
    } else {
      showDragFeedback(e, PLUS_LABELS[g.kind]);
    }
  }

  function onUp(e: MouseEvent): void {
    window.removeEventListener("mousemove", onMove);
    window.removeEventListener("mouseup", onUp);
    const g = gesture;
    gesture = null;
    if (!g) return;
    clearDragFeedback();
    const withCwd = e.altKey;
    if (!g.active || events.barContains(e.clientX, e.clientY)) {
      endCrossWindowDrag();
      openNormally(g.kind, withCwd);
    } else if (isOverTerminalArea(e.clientX, e.clientY)) {
      endCrossWindowDrag();
      if (g.kind === "terminal") events.newTabWorkspace(e.clientX, e.clientY, withCwd);
      else dropNewPanelHere(g.kind, e.clientX, e.clientY);
    } else if (isTearOffGesture(e, g.startX, g.startY)) {
      if (g.kind === "terminal") events.newTabWindow(e.screenX, e.screenY, withCwd);
      else void moveNewPanelOut(g.kind, e.screenX, e.screenY);
    } else {
      endCrossWindowDrag();
      openNormally(g.kind, withCwd);
    }
  }

  return {
    press(e: MouseEvent, kind: PlusKind): void {
      if (e.button !== 0) return;
      gesture = { kind, startX: e.screenX, startY: e.screenY, active: false };
      window.addEventListener("mousemove", onMove);
      window.addEventListener("mouseup", onUp);
    },
    cancel(): void {
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", onUp);
      gesture = null;
    },
  };
}
