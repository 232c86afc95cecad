// The terminal cell measured from the terminal font.

import type { TerminalConfig } from "./renderer";

export interface CellMetrics {
  cellWidth: number;
  cellHeight: number;
  /** From the top of a cell to the text baseline. */
  baseline: number;
  dpr: number;
}

/** The part of a 2D context the measurement uses. */
export interface TextMeasurer {
  font: string;
  textBaseline: CanvasTextBaseline;
  measureText(text: string): { width: number; actualBoundingBoxAscent?: number };
}

function scratchMeasurer(): TextMeasurer {
  const ctx = document.createElement("canvas").getContext("2d");
  if (!ctx) throw new Error("could not create a 2d context to measure the terminal font");
  return ctx;
}

export function measureCellMetrics(
  config: Pick<TerminalConfig, "font_family" | "font_size" | "line_height">,
  ratio: number,
  measurer: TextMeasurer = scratchMeasurer(),
): CellMetrics {
  measurer.font = `${config.font_size}px ${config.font_family}`;
  measurer.textBaseline = "alphabetic";
  const m = measurer.measureText("M");
  const w = Math.max(1, Math.round(m.width));
  const h = Math.max(1, Math.round(config.font_size * config.line_height));
  const ascent = m.actualBoundingBoxAscent ? m.actualBoundingBoxAscent : config.font_size * 0.8;
  // The ascent box of "M" sits centred in the line.
  const b = Math.round((h + ascent) / 2);
  return {
    cellWidth: Math.round(w * ratio),
    cellHeight: Math.round(h * ratio),
    baseline: Math.round(b * ratio),
    dpr: ratio,
  };
}

export function devicePixelRatioOf(win: Window = window): number {
  return win.devicePixelRatio || 1;
}
