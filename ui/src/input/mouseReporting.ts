// Mouse presses, drags and releases reported to a program that turned mouse
// tracking on. Shift keeps the pointer for the terminal's own selection.

import type { MouseEventWire } from "../backend/wireTypes";
import type { InputBackend } from "./inputSurface";
import type { CellHit, PointerGeometry } from "./pointerGeometry";
import { logFailure } from "./sendFailure";

interface Reporting {
  button: number;
  pane: number;
  col: number;
  row: number;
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

export function createMouseReporting(geometry: PointerGeometry, backend: InputBackend) {
  let reporting: Reporting | null = null;

  /** The cell under the pointer when its program tracks the mouse. */
  function reportTarget(e: MouseEvent): CellHit | null {
    if (e.shiftKey) return null;
    const hit = geometry.cellUnderPointer(e);
    return hit && hit.frame.mouse_tracking ? hit : null;
  }

  function press(e: MouseEvent, target: CellHit): void {
    reporting = { button: e.button, pane: target.pane.id, col: target.col, row: target.row };
    backend.writeMouse(target.pane.id, mouseWire("press", e.button, target.col, target.row, e)).catch(logFailure("write_mouse"));
    e.preventDefault();
  }

  /** True while a reported press has not been released. */
  function active(): boolean {
    return reporting !== null;
  }

  /** Reports a drag only when it reaches another cell of the pressed pane. */
  function motion(e: MouseEvent): void {
    const hit = geometry.cellUnderPointer(e);
    if (!reporting || !hit || hit.pane.id !== reporting.pane) return;
    if (hit.col === reporting.col && hit.row === reporting.row) return;
    reporting.col = hit.col;
    reporting.row = hit.row;
    backend
      .writeMouse(reporting.pane, mouseWire("motion", reporting.button, hit.col, hit.row, e))
      .catch(logFailure("write_mouse"));
  }

  function release(): void {
    const r = reporting;
    if (!r) return;
    reporting = null;
    backend.writeMouse(r.pane, mouseWire("release", r.button, r.col, r.row)).catch(logFailure("write_mouse"));
  }

  return { reportTarget, press, active, motion, release };
}
