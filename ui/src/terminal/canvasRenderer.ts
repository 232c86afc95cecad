// The fallback renderer: rectangles and text drawing through Canvas 2D, no glyph cache.

import type { RenderFrame, Theme } from "../backend/wireTypes";
import { measureCellMetrics, devicePixelRatioOf, type CellMetrics } from "./cellMetrics";
import { cssRgb } from "./colors";
import {
  atlasStyle,
  CURSOR_BAR,
  CURSOR_BLOCK,
  CURSOR_HOLLOW,
  CURSOR_UNDERLINE,
  F_FAINT,
  F_SPACER_TAIL,
  F_STRIKE,
  F_UNDERLINE,
  fontStyleWords,
} from "./flags";
import {
  BLOCK_CURSOR_ALPHA,
  devicePadding,
  devicePaneRect,
  SELECTION_ALPHA,
  SELECTION_RGB,
  type PaneDrawOptions,
  type PaneRect,
  type TerminalConfig,
  type TerminalRenderer,
  type ViewportSelection,
} from "./renderer";
import { selectionBands } from "./selectionBands";

const SELECTION_FILL = `rgba(${SELECTION_RGB.join(", ")}, ${SELECTION_ALPHA})`;

export class Canvas2dRenderer implements TerminalRenderer {
  readonly m: CellMetrics;
  private readonly ctx: CanvasRenderingContext2D;
  private readonly fonts: string[];
  private cursorColor: string;
  private background: string;

  constructor(private readonly canvas: HTMLCanvasElement, config: TerminalConfig) {
    const ctx = canvas.getContext("2d", { alpha: false });
    if (!ctx) throw new Error("2d context unavailable");
    this.ctx = ctx;
    this.m = measureCellMetrics(config, devicePixelRatioOf());
    const size = `${config.font_size * this.m.dpr}px ${config.font_family}`;
    this.fonts = [0, 1, 2, 3].map((style) => fontStyleWords(style) + size);
    this.cursorColor = config.theme.cursor;
    this.background = config.theme.background;
  }

  resize(cssWidth: number, cssHeight: number): void {
    const { canvas, m } = this;
    canvas.width = Math.max(1, Math.round(cssWidth * m.dpr));
    canvas.height = Math.max(1, Math.round(cssHeight * m.dpr));
    canvas.style.width = `${cssWidth}px`;
    canvas.style.height = `${cssHeight}px`;
    this.ctx.fillStyle = this.background;
    this.ctx.fillRect(0, 0, canvas.width, canvas.height);
  }

  beginFrame(): void {
    this.ctx.fillStyle = "#000";
    this.ctx.fillRect(0, 0, this.canvas.width, this.canvas.height);
  }

  endFrame(): void {}

  renderInto(frame: RenderFrame, selection: ViewportSelection | null, rect: PaneRect, options: PaneDrawOptions): void {
    const ctx = this.ctx;
    const pane = devicePaneRect(rect, this.m.dpr);
    const radius = Math.max(0, Math.min((options.cornerRadius ?? 0) * this.m.dpr, Math.min(pane.w, pane.h) / 2));
    ctx.save();
    ctx.beginPath();
    // Older WebKit builds lack roundRect; their panes are clipped square.
    if (radius > 0 && typeof ctx.roundRect === "function") ctx.roundRect(pane.x, pane.y, pane.w, pane.h, radius);
    else ctx.rect(pane.x, pane.y, pane.w, pane.h);
    ctx.clip();
    ctx.translate(pane.x, pane.y);
    try {
      this.paint(frame, selection, options.cursor, pane.w, pane.h, devicePadding(options.padding, this.m.dpr));
    } finally {
      ctx.restore();
    }
  }

  updateTheme(theme: Theme): void {
    this.cursorColor = theme.cursor;
    this.background = theme.background;
  }

  dispose(): void {}

  private paint(
    frame: RenderFrame,
    selection: ViewportSelection | null,
    cursorMode: PaneDrawOptions["cursor"],
    width: number,
    height: number,
    p: number,
  ): void {
    const ctx = this.ctx;
    ctx.fillStyle = cssRgb(frame.default_bg);
    ctx.fillRect(0, 0, width, height);
    ctx.translate(p, p);
    this.paintBackgrounds(frame);
    if (selection) this.paintSelection(frame, selection);
    this.paintText(frame);
    ctx.globalAlpha = 1;
    const cursor = frame.cursor;
    if (cursor && cursor.visible && cursorMode !== "none") this.paintCursor(cursor.x, cursor.y, cursor.style);
    ctx.translate(-p, -p);
  }

  private paintBackgrounds(frame: RenderFrame): void {
    const { ctx } = this;
    const { cellWidth, cellHeight } = this.m;
    const { cols, rows, cells } = frame;
    for (let row = 0; row < rows; row++) {
      for (let col = 0; col < cols; col++) {
        const cell = cells[row * cols + col];
        if (!cell || cell.bg === frame.default_bg) continue;
        ctx.fillStyle = cssRgb(cell.bg);
        ctx.fillRect(col * cellWidth, row * cellHeight, cellWidth, cellHeight);
      }
    }
  }

  private paintSelection(frame: RenderFrame, selection: ViewportSelection): void {
    const { cellWidth, cellHeight } = this.m;
    this.ctx.fillStyle = SELECTION_FILL;
    for (const b of selectionBands(selection, frame.cols, frame.rows)) {
      this.ctx.fillRect(b.col * cellWidth, b.row * cellHeight, b.cols * cellWidth, b.rows * cellHeight);
    }
  }

  private paintText(frame: RenderFrame): void {
    const { ctx } = this;
    const { cellWidth, cellHeight, baseline } = this.m;
    const { cols, rows, cells } = frame;
    ctx.textBaseline = "alphabetic";
    for (let row = 0; row < rows; row++) {
      for (let col = 0; col < cols; col++) {
        const cell = cells[row * cols + col];
        if (!cell || cell.ch === 0 || cell.flags & F_SPACER_TAIL) continue;
        const x = col * cellWidth;
        const y = row * cellHeight;
        ctx.font = this.fonts[atlasStyle(cell.flags)];
        ctx.globalAlpha = cell.flags & F_FAINT ? 0.6 : 1;
        ctx.fillStyle = cssRgb(cell.fg);
        ctx.fillText(cell.text ?? String.fromCodePoint(cell.ch), x, y + baseline);
        if (cell.flags & F_UNDERLINE) ctx.fillRect(x, y + cellHeight - 2, cellWidth, 1);
        if (cell.flags & F_STRIKE) ctx.fillRect(x, y + Math.floor(cellHeight / 2), cellWidth, 1);
      }
    }
  }

  private paintCursor(cx: number, cy: number, style: number): void {
    const { ctx } = this;
    const { cellWidth, cellHeight, dpr } = this.m;
    const x = cx * cellWidth;
    const y = cy * cellHeight;
    ctx.fillStyle = this.cursorColor;
    if (style === CURSOR_BLOCK) {
      ctx.globalAlpha = BLOCK_CURSOR_ALPHA;
      ctx.fillRect(x, y, cellWidth, cellHeight);
      ctx.globalAlpha = 1;
    } else if (style === CURSOR_BAR) {
      ctx.fillRect(x, y, 2 * dpr, cellHeight);
    } else if (style === CURSOR_UNDERLINE) {
      ctx.fillRect(x, y + cellHeight - 2 * dpr, cellWidth, 2 * dpr);
    } else if (style === CURSOR_HOLLOW) {
      ctx.strokeStyle = this.cursorColor;
      ctx.lineWidth = dpr;
      ctx.strokeRect(x + 0.5, y + 0.5, cellWidth - 1, cellHeight - 1);
    }
  }
}
