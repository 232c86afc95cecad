// Pure geometry of terminal panes: the grid a pane holds, where a dragged pane
// lands, which way a pane splits by itself, and a selection seen from the viewport.

import type { RenderFrame } from "../backend/wireTypes";
import type { Box } from "../layout/geometry";
import type { SplitDir } from "../layout/tree";
import type { ViewportSelection } from "./renderer";

export interface GridSize {
  cols: number;
  rows: number;
}

/** Cell size in CSS pixels and the device pixel ratio it is drawn at. */
export interface CssCell {
  width: number;
  height: number;
  dpr: number;
}

export function deviceCell(cell: CssCell): { width: number; height: number } {
  return { width: Math.round(cell.width * cell.dpr), height: Math.round(cell.height * cell.dpr) };
}

/**
 * The grid that fits a box of CSS pixels with `padding` on every side,
 * counted in the device-pixel cells the renderers actually draw, so at a
 * fractional pixel ratio no column ends up beyond the pane's edge.
 */
export function gridFit(w: number, h: number, padding: number, cell: CssCell): GridSize {
  const device = deviceCell(cell);
  const pad = Math.max(0, Math.round(padding * cell.dpr));
  const usableW = Math.max(1, Math.round(w * cell.dpr)) - 2 * pad;
  const usableH = Math.max(1, Math.round(h * cell.dpr)) - 2 * pad;
  return {
    cols: Math.max(1, Math.floor(usableW / Math.max(1, device.width))),
    rows: Math.max(1, Math.floor(usableH / Math.max(1, device.height))),
  };
}

/** "v" when the pane's grid is taller than wide; "h" otherwise and without a frame. */
export function splitDirectionOf(frame: RenderFrame | undefined, cellWidth: number, cellHeight: number): SplitDir {
  if (!frame) return "h";
  return frame.rows * cellHeight > frame.cols * cellWidth ? "v" : "h";
}

export interface DropSide {
  dir: SplitDir;
  placeDraggedFirst: boolean;
  highlight: Box;
}

/** The side of `rect` nearest to the point (x, y), both in the same coordinates. */
export function dropSide(rect: Box, x: number, y: number): DropSide {
  const gx = (x - rect.x) / Math.max(1, rect.w);
  const gy = (y - rect.y) / Math.max(1, rect.h);
  const horizontal = Math.min(gx, 1 - gx) < Math.min(gy, 1 - gy);
  const first = horizontal ? gx < 0.5 : gy < 0.5;
  const halfW = rect.w / 2;
  const halfH = rect.h / 2;
  const highlight = horizontal
    ? { x: first ? rect.x : rect.x + halfW, y: rect.y, w: halfW, h: rect.h }
    : { x: rect.x, y: first ? rect.y : rect.y + halfH, w: rect.w, h: halfH };
  return { dir: horizontal ? "h" : "v", placeDraggedFirst: first, highlight };
}

/** A selection kept in absolute rows (viewport_top + viewport row), already in reading order. */
export interface AbsoluteSelection {
  start: { col: number; screenRow: number };
  end: { col: number; screenRow: number };
}

export function toViewportSelection(sel: AbsoluteSelection, frame: RenderFrame): ViewportSelection | null {
  const top = sel.start.screenRow - frame.viewport_top;
  const bottom = sel.end.screenRow - frame.viewport_top;
  if (bottom < 0 || top >= frame.rows) return null;
  return {
    start: top < 0 ? { col: 0, row: 0 } : { col: sel.start.col, row: top },
    end: bottom >= frame.rows ? { col: frame.cols - 1, row: frame.rows - 1 } : { col: sel.end.col, row: bottom },
  };
}
