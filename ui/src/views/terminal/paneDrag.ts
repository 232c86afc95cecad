// Dragging a pane by its title bar within the window: dropped on the terminal
// area it moves beside the pane under the pointer; dropped elsewhere in the
// window it becomes a tab of its own. A press that moves less than 5 pixels
// is a click and only focuses the pane.

import { ref } from "vue";
import { focusPane, movePaneToNewTab, movePaneWithin } from "../../stores/tabStore";
import { isSyntheticId } from "../../layout/ids";
import { clearDropHighlight, hitTestPaneDrop, isOverTerminalArea, showDropHighlight } from "../../terminal/surface";

const DRAG_START_SQUARED = 25;

interface PaneDrag {
  paneId: number;
  tabId: number;
  label: string;
  startX: number;
  startY: number;
  active: boolean;
}

let drag: PaneDrag | null = null;
/** The dragged pane's label and where to show it, while a drag is active. */
export const dragGhost = ref<{ label: string; x: number; y: number } | null>(null);

export function startPaneDrag(event: MouseEvent, tabId: number, paneId: number, label: string): void {
  if (event.button !== 0) return;
  event.preventDefault();
  event.stopPropagation();
  if (!isSyntheticId(paneId)) focusPane(tabId, paneId);
  drag = { paneId, tabId, label, startX: event.clientX, startY: event.clientY, active: false };
  window.addEventListener("mousemove", onMove);
  window.addEventListener("mouseup", onUp);
}

function onMove(event: MouseEvent): void {
  if (!drag) return;
  const dx = event.clientX - drag.startX;
  const dy = event.clientY - drag.startY;
  if (!drag.active && dx * dx + dy * dy < DRAG_START_SQUARED) return;
  drag.active = true;
  dragGhost.value = { label: drag.label, x: event.clientX, y: event.clientY };
  showDropHighlight(event.clientX, event.clientY, drag.paneId);
}

function onUp(event: MouseEvent): void {
  const ended = drag;
  endPaneDrag();
  if (!ended?.active) return;
  if (isOverTerminalArea(event.clientX, event.clientY)) {
    const zone = hitTestPaneDrop(event.clientX, event.clientY, ended.paneId);
    if (zone && zone.slotId === ended.tabId) {
      movePaneWithin(ended.tabId, ended.paneId, zone.targetPaneTabId, zone.dir, zone.placeDraggedFirst);
    }
    return;
  }
  const inside = event.clientX >= 0 && event.clientY >= 0 && event.clientX < window.innerWidth && event.clientY < window.innerHeight;
  if (inside) movePaneToNewTab(ended.tabId, ended.paneId);
}

/** Ends a drag without dropping: listeners, ghost and highlight go. */
export function endPaneDrag(): void {
  drag = null;
  dragGhost.value = null;
  clearDropHighlight();
  window.removeEventListener("mousemove", onMove);
  window.removeEventListener("mouseup", onUp);
}
