// Lets the page's own title areas move and maximize the native window.

import type { Unlisten } from "../backend/listenOwnWindow";
import { startWindowDrag, toggleMaximizeWindow } from "../backend/pageWindow";

/** Marks an element whose mouse-down moves the window and whose double click maximizes it. */
export const DRAG_REGION_ATTRIBUTE = "data-tolmo-drag-region";

/**
 * Makes every element carrying DRAG_REGION_ATTRIBUTE move the window on a
 * primary press and toggle maximize on a double click. Returns the remover.
 */
export function installDragRegion(doc: Document = document): Unlisten {
  const inRegion = (e: MouseEvent) =>
    e.button === 0 && e.target instanceof Element && e.target.closest(`[${DRAG_REGION_ATTRIBUTE}]`) !== null;
  const onDown = (e: MouseEvent) => {
    if (!inRegion(e) || e.detail > 1) return;
    startWindowDrag().catch((err) => console.warn("start dragging failed:", err));
  };
  const onDouble = (e: MouseEvent) => {
    if (!inRegion(e)) return;
    toggleMaximizeWindow().catch((err) => console.warn("toggle maximize failed:", err));
  };
  doc.addEventListener("mousedown", onDown);
  doc.addEventListener("dblclick", onDouble);
  return () => {
    doc.removeEventListener("mousedown", onDown);
    doc.removeEventListener("dblclick", onDouble);
  };
}
