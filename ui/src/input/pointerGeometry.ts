// Where a pointer event falls on the terminal canvas: the pane and cell under
// it, or the point of the focused pane's grid a selection would reach.

import type { RenderFrame } from "../backend/wireTypes";
import type { InputSurface, InputTabs, PaneBox } from "./inputSurface";
import type { SelectionPoint } from "./selection";

export interface CellHit {
  pane: PaneBox;
  frame: RenderFrame;
  col: number;
  row: number;
}

export type PointerGeometry = ReturnType<typeof createPointerGeometry>;

export function createPointerGeometry(surface: () => InputSurface | null, tabs: InputTabs) {
  const cell = () => surface()?.cellSize() ?? { width: 1, height: 1 };
  const padding = () => surface()?.panePadding() ?? 0;

  function canvasPoint(e: MouseEvent): { x: number; y: number } | null {
    const canvas = surface()?.canvas();
    if (!canvas) return null;
    const rect = canvas.getBoundingClientRect();
    return { x: e.clientX - rect.left, y: e.clientY - rect.top };
  }

  function paneBox(paneId: number): PaneBox | undefined {
    return surface()?.terminalPanes().find((p) => p.id === paneId);
  }

  /** True when the event's target is the canvas itself, not something drawn over it. */
  function onCanvas(e: MouseEvent): boolean {
    const canvas = surface()?.canvas();
    return !!canvas && e.target === canvas;
  }

  function cellUnderPointer(e: MouseEvent): CellHit | null {
    const at = canvasPoint(e);
    const current = surface();
    if (!at || !current) return null;
    const pane = current.terminalPanes().find((p) => at.x >= p.x && at.x < p.x + p.w && at.y >= p.y && at.y < p.y + p.h);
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

  return { cell, padding, canvasPoint, paneBox, onCanvas, cellUnderPointer, selectionPoint };
}
