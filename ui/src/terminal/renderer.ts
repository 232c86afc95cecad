// The contract both terminal renderers fulfil. The surface calls them once per
// drawn window frame: beginFrame, renderInto for every pane, endFrame.

import type { Config, RenderFrame, Theme } from "../backend/wireTypes";

export type TerminalConfig = Pick<Config, "font_family" | "font_size" | "line_height" | "theme">;

/** A pane in CSS pixels, relative to the canvas's top-left corner. */
export interface PaneRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface PaneDrawOptions {
  cursor: "full" | "none";
  /** CSS pixels; 0 = square corners. */
  cornerRadius: number;
  /** CSS pixels between the pane's edge and its cell grid. */
  padding: number;
}

export interface CellPos {
  col: number;
  row: number;
}

/** Viewport cells, both ends inclusive, start not after end in reading order. */
export interface ViewportSelection {
  start: CellPos;
  end: CellPos;
}

export interface TerminalRenderer {
  resize(cssWidth: number, cssHeight: number, cols: number, rows: number): void;
  beginFrame(): void;
  renderInto(frame: RenderFrame, selection: ViewportSelection | null, rect: PaneRect, options: PaneDrawOptions): void;
  endFrame(): void;
  updateTheme(theme: Theme): void;
  dispose(): void;
}

export const SELECTION_RGB = [120, 160, 255] as const;
export const SELECTION_ALPHA = 0.35;
export const BLOCK_CURSOR_ALPHA = 0.55;

/** The device rectangle of a pane: nothing of the pane is drawn outside it. */
export function devicePaneRect(rect: PaneRect, dpr: number): PaneRect {
  return {
    x: Math.round(rect.x * dpr),
    y: Math.round(rect.y * dpr),
    w: Math.max(1, Math.round(rect.w * dpr)),
    h: Math.max(1, Math.round(rect.h * dpr)),
  };
}

export function devicePadding(padding: number | undefined, dpr: number): number {
  return Math.max(0, Math.round((padding ?? 0) * dpr));
}
