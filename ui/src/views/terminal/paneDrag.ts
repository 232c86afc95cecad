// Dragging a pane by its title bar. Within the window: dropped on the
// terminal area it moves beside the pane under the pointer, on the tab bar or
// elsewhere it becomes a tab of its own. Out of the window it joins another
// window or becomes one, like a tab. A press that moves less than 5 pixels
// is a click and only focuses the pane.

import {
  beginCrossWindowDrag,
  clearDragFeedback,
  DRAG_START_DISTANCE,
  dropTargetAt,
  endCrossWindowDrag,
  isInsideWindow,
  isTearOffGesture,
  movePaneOut,
  moveTabOut,
  showDragFeedback,
} from "../../crossWindow/crossWindowDrag";
import { isSyntheticId } from "../../layout/ids";
import { leaves } from "../../layout/tree";
import { getWorkspace } from "../../layout/workspaceRegistry";
import { focusPane, movePaneToNewTab, movePaneWithin } from "../../stores/tabs/paneMoves";
import { moveTabBefore } from "../../stores/tabs/tabList";
import { hitTestPaneDrop, isOverTerminalArea } from "../../terminal/surface";

interface PaneDrag {
  paneId: number;
  tabId: number;
  label: string;
  startX: number;
  startY: number;
  active: boolean;
}

let drag: PaneDrag | null = null;

function paneCount(tabId: number): number {
  const ws = getWorkspace(tabId);
  return ws ? leaves(ws.root).length : 0;
}

export function startPaneDrag(event: MouseEvent, tabId: number, paneId: number, label: string): void {
  if (event.button !== 0) return;
  event.preventDefault();
  event.stopPropagation();
  if (!isSyntheticId(paneId)) focusPane(tabId, paneId);
  drag = { paneId, tabId, label, startX: event.screenX, startY: event.screenY, active: false };
  window.addEventListener("mousemove", onMove);
  window.addEventListener("mouseup", onUp);
}

function onMove(event: MouseEvent): void {
  if (!drag) return;
  if (!drag.active) {
    if (Math.hypot(event.screenX - drag.startX, event.screenY - drag.startY) < DRAG_START_DISTANCE) return;
    drag.active = true;
    void beginCrossWindowDrag(drag.label);
  }
  showDragFeedback(event, drag.label, drag.paneId, paneCount(drag.tabId) >= 2);
}

function dropInside(ended: PaneDrag, event: MouseEvent): void {
  const several = paneCount(ended.tabId) >= 2;
  const target = dropTargetAt(event.clientX, event.clientY, ended.paneId);
  if (target?.kind === "bar") {
    const created = several ? movePaneToNewTab(ended.tabId, ended.paneId) : null;
    if (created !== null) moveTabBefore(created, target.beforeId);
    return;
  }
  if (isOverTerminalArea(event.clientX, event.clientY)) {
    const zone = hitTestPaneDrop(event.clientX, event.clientY, ended.paneId);
    if (zone && zone.slotId === ended.tabId) {
      movePaneWithin(ended.tabId, ended.paneId, zone.targetPaneTabId, zone.dir, zone.placeDraggedFirst);
    }
    return;
  }
  if (several) movePaneToNewTab(ended.tabId, ended.paneId);
}

function onUp(event: MouseEvent): void {
  const ended = drag;
  endPaneDrag();
  if (!ended?.active) return;
  if (isInsideWindow(event.clientX, event.clientY)) {
    endCrossWindowDrag();
    dropInside(ended, event);
  } else if (paneCount(ended.tabId) >= 2) {
    void movePaneOut(ended.tabId, ended.paneId, event.screenX, event.screenY);
  } else if (isTearOffGesture(event, ended.startX, ended.startY)) {
    void moveTabOut(ended.tabId, event.screenX, event.screenY);
  } else {
    endCrossWindowDrag();
  }
}

/** Ends a drag without dropping: listeners, ghost and highlight go. */
export function endPaneDrag(): void {
  drag = null;
  clearDragFeedback();
  window.removeEventListener("mousemove", onMove);
  window.removeEventListener("mouseup", onUp);
}
