// The default renderer: one instanced draw of the cells of a pane, glyphs
// from the glyph atlas, plain rectangles through the overlay program. The
// drawing buffer is kept between frames, so a pane whose layout, overlays and
// atlas are unchanged redraws only the rows whose cells (or cursor) changed.

import type { RenderCell, RenderFrame, Theme } from "../backend/wireTypes";
import { measureCellMetrics, devicePixelRatioOf, type CellMetrics } from "./cellMetrics";
import { parseHexColor, type Rgba } from "./colors";
import { atlasStyle, CURSOR_BAR, CURSOR_BLOCK, CURSOR_UNDERLINE, F_COLOR_GLYPH, F_SPACER_TAIL, F_WIDE } from "./flags";
import { GlyphAtlas, type GlyphSlot } from "./glyphAtlas";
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
import { CELL_FRAGMENT, CELL_VERTEX, OVERLAY_FRAGMENT, OVERLAY_VERTEX } from "./shaders";

const FLOATS_PER_CELL = 15;
const STRIDE = FLOATS_PER_CELL * 4;
const MIN_CAPACITY = 1024;
/** Laying a frame out again after the atlas moved its glyphs; more only when one frame overflows it. */
const MAX_LAYOUT_PASSES = 3;
const MAX_ATLAS_HEIGHT = 8192;
/** Side of the texture that keeps software GL's frame memory in the process (below). */
const HEAP_KEEPER_SIDE = 2048;

const CELL_UNIFORMS = [
  "uViewportPx", "uCellPx", "uGridOriginPx", "uUnderlineY", "uUnderlineH",
  "uStrikethroughY", "uStrikethroughH", "uMaskRect", "uMaskRadius", "uAtlas",
] as const;
const OVERLAY_UNIFORMS = ["uViewportPx", "uOriginPx", "uSizePx", "uColor", "uStyle", "uMaskRect", "uMaskRadius"] as const;

type Uniforms<K extends string> = Record<K, WebGLUniformLocation | null>;

/** A pane's draw, collected by renderInto and made in endFrame once the frame's layout is known. */
interface PaneDraw {
  frame: RenderFrame;
  selection: ViewportSelection | null;
  rect: PaneRect;
  options: PaneDrawOptions;
}

/** What a pane's pixels on the canvas show since its last draw. */
interface DrawnPane {
  /** Everything but the cells and the cursor: a change redraws the whole pane. */
  key: string;
  cursorRow: number;
  instances: Float32Array;
}

const CELL_ATTRIBUTES: [number, number, number][] = [[1, 2, 0], [2, 4, 8], [3, 4, 24], [4, 4, 40], [5, 1, 56]];

function rectKey(rect: PaneRect): string {
  return `${rect.x}|${rect.y}|${rect.w}|${rect.h}`;
}

function paneKey(d: PaneDraw, epoch: number): string {
  const { frame, selection, rect, options } = d;
  const sel = selection ? `${selection.start.col},${selection.start.row},${selection.end.col},${selection.end.row}` : "";
  return [
    rectKey(rect), frame.cols, frame.rows, frame.default_bg, options.cursor, options.cornerRadius, options.padding, sel, epoch,
  ].join("|");
}

/** The row the cursor overlay covers, or -1. */
function cursorRowOf(d: PaneDraw): number {
  const cursor = d.frame.cursor;
  if (!cursor || !cursor.visible || d.options.cursor === "none") return -1;
  return cursor.y;
}

/** Runs of rows whose instance records differ from the previous draw (or that are listed in `also`), as [first, end) pairs. */
function changedBands(now: Float32Array, before: Float32Array, cols: number, rows: number, also: number[]): [number, number][] {
  const rowFloats = cols * FLOATS_PER_CELL;
  const bands: [number, number][] = [];
  for (let row = 0; row < rows; row++) {
    let changed = also.includes(row);
    for (let i = row * rowFloats, end = i + rowFloats; !changed && i < end; i++) changed = now[i] !== before[i];
    if (!changed) continue;
    const last = bands[bands.length - 1];
    if (last && last[1] === row) last[1] = row + 1;
    else bands.push([row, row + 1]);
  }
  return bands;
}

/**
 * The parts of a pane that its cell grid leaves uncovered: the padding and
 * what lies right of and below the grid. The cells paint every pixel of their
 * own rectangles opaquely, so the pane's background is filled only here;
 * filling the whole pane first would have software GL shade each pixel twice.
 */
export function marginRects(w: number, h: number, p: number, gridW: number, gridH: number): PaneRect[] {
  const right = Math.min(w, p + gridW);
  const bottom = Math.min(h, p + gridH);
  const rects: PaneRect[] = [
    { x: 0, y: 0, w, h: Math.min(h, p) },
    { x: 0, y: bottom, w, h: h - bottom },
    { x: 0, y: p, w: Math.min(w, p), h: bottom - p },
    { x: right, y: p, w: w - right, h: bottom - p },
  ];
  return rects.filter((r) => r.w > 0 && r.h > 0);
}

function compile(gl: WebGL2RenderingContext, type: number, source: string): WebGLShader {
  const shader = gl.createShader(type);
  if (!shader) throw new Error("shader compile failed: no shader object");
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
    const log = gl.getShaderInfoLog(shader) ?? "";
    gl.deleteShader(shader);
    throw new Error(`shader compile failed: ${log}`);
  }
  return shader;
}

function link(gl: WebGL2RenderingContext, vertex: string, fragment: string): WebGLProgram {
  const vs = compile(gl, gl.VERTEX_SHADER, vertex);
  const fs = compile(gl, gl.FRAGMENT_SHADER, fragment);
  const program = gl.createProgram();
  if (!program) throw new Error("program link failed: no program object");
  gl.attachShader(program, vs);
  gl.attachShader(program, fs);
  gl.linkProgram(program);
  gl.deleteShader(vs);
  gl.deleteShader(fs);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
    const log = gl.getProgramInfoLog(program) ?? "";
    gl.deleteProgram(program);
    throw new Error(`program link failed: ${log}`);
  }
  return program;
}

/**
 * Software GL (llvmpipe) keeps a frame's triangles in memory taken from the C
 * heap and frees it after the frame. glibc gives freed memory at the top of
 * its heap back to the kernel once more than its trim threshold (128 KiB at
 * first) lies free, so every full redraw took its megabytes again through page
 * faults, which cost more than the drawing. Freeing a large mapped block
 * raises that threshold to twice the block: a 16 MiB texture made and deleted
 * at once keeps the memory of frames of up to about 80,000 cells. Elsewhere it
 * costs one short-lived allocation.
 */
function keepFrameMemory(gl: WebGL2RenderingContext): void {
  const tex = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, tex);
  gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, HEAP_KEEPER_SIDE, HEAP_KEEPER_SIDE);
  gl.bindTexture(gl.TEXTURE_2D, null);
  gl.deleteTexture(tex);
}

function locate<K extends string>(gl: WebGL2RenderingContext, program: WebGLProgram, names: readonly K[]): Uniforms<K> {
  const out = {} as Uniforms<K>;
  for (const name of names) out[name] = gl.getUniformLocation(program, name);
  return out;
}

export class WebGl2Renderer implements TerminalRenderer {
  readonly m: CellMetrics;
  readonly atlas: GlyphAtlas;
  private readonly gl: WebGL2RenderingContext;
  private readonly program: WebGLProgram;
  private readonly cursorProgram: WebGLProgram;
  private readonly quadVBO: WebGLBuffer;
  private readonly instanceVBO: WebGLBuffer;
  private readonly cellVAO: WebGLVertexArrayObject;
  private readonly cursorVAO: WebGLVertexArrayObject;
  private readonly atlasTex: WebGLTexture;
  private readonly uniforms: Uniforms<(typeof CELL_UNIFORMS)[number]>;
  private readonly cursorUniforms: Uniforms<(typeof OVERLAY_UNIFORMS)[number]>;
  private instanceBuf = new Float32Array(0);
  private instanceCapacity = 0;
  private maskRect: [number, number, number, number] = [0, 0, 1, 1];
  private maskRadiusPx = 0;
  private cursorColor: Rgba;
  private bgColor: Rgba;
  private pending: PaneDraw[] = [];
  /** Set once the heap keeper of keepFrameMemory has been asked for; the timer until it is made. */
  private frameMemoryAsked = false;
  private frameMemoryTimer: ReturnType<typeof setTimeout> | null = null;
  /** Panes as last drawn, by position on the canvas; empty when the canvas must be drawn whole. */
  private drawn = new Map<string, DrawnPane>();

  constructor(private readonly canvas: HTMLCanvasElement, config: TerminalConfig) {
    // Every draw clears the whole canvas, so a kept drawing buffer changes no
    // picture; without it WebKitGTK's non-DMA-BUF compositing (set by
    // WEBKIT_DISABLE_DMABUF_RENDERER, common on NVIDIA) shows an opaque
    // non-antialiased canvas as solid black. Nothing is depth-tested, so no
    // depth buffer is asked for: each resize of the canvas (the first
    // layout's among them) then allocates and clears none beside the colours.
    const gl = canvas.getContext("webgl2", { alpha: false, antialias: false, depth: false, preserveDrawingBuffer: true });
    if (!gl) throw new Error("WebGL2 not available");
    this.gl = gl;
    const dpr = devicePixelRatioOf();
    this.m = measureCellMetrics(config, dpr);
    const maxTexture = gl.getParameter(gl.MAX_TEXTURE_SIZE) as number;
    this.atlas = new GlyphAtlas(
      this.m.cellWidth, this.m.cellHeight, this.m.baseline, config.font_size * dpr, config.font_family, dpr,
      { maxHeight: Math.min(maxTexture, MAX_ATLAS_HEIGHT) },
    );
    this.program = link(gl, CELL_VERTEX, CELL_FRAGMENT);
    this.cursorProgram = link(gl, OVERLAY_VERTEX, OVERLAY_FRAGMENT);
    this.quadVBO = gl.createBuffer()!;
    gl.bindBuffer(gl.ARRAY_BUFFER, this.quadVBO);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
    this.instanceVBO = gl.createBuffer()!;
    this.cellVAO = this.buildCellVao();
    this.cursorVAO = this.buildCursorVao();
    this.atlasTex = this.buildAtlasTexture();
    this.uniforms = locate(gl, this.program, CELL_UNIFORMS);
    this.cursorUniforms = locate(gl, this.cursorProgram, OVERLAY_UNIFORMS);
    this.cursorColor = parseHexColor(config.theme.cursor);
    this.bgColor = parseHexColor(config.theme.background);
  }

  private buildCellVao(): WebGLVertexArrayObject {
    const gl = this.gl;
    const vao = gl.createVertexArray()!;
    gl.bindVertexArray(vao);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.quadVBO);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.instanceVBO);
    for (const [loc, size, offset] of CELL_ATTRIBUTES) {
      gl.enableVertexAttribArray(loc);
      gl.vertexAttribPointer(loc, size, gl.FLOAT, false, STRIDE, offset);
      gl.vertexAttribDivisor(loc, 1);
    }
    gl.bindVertexArray(null);
    return vao;
  }

  private buildCursorVao(): WebGLVertexArrayObject {
    const gl = this.gl;
    const vao = gl.createVertexArray()!;
    gl.bindVertexArray(vao);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.quadVBO);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.bindVertexArray(null);
    return vao;
  }

  private buildAtlasTexture(): WebGLTexture {
    const gl = this.gl;
    const tex = gl.createTexture()!;
    gl.bindTexture(gl.TEXTURE_2D, tex);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, this.atlas.width, this.atlas.height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    return tex;
  }

  resize(cssWidth: number, cssHeight: number, cols: number, rows: number): void {
    const width = Math.max(1, Math.round(cssWidth * this.m.dpr));
    const height = Math.max(1, Math.round(cssHeight * this.m.dpr));
    if (this.canvas.width !== width || this.canvas.height !== height) {
      this.canvas.width = width;
      this.canvas.height = height;
      this.gl.viewport(0, 0, width, height);
      this.drawn.clear();
    }
    this.canvas.style.width = `${cssWidth}px`;
    this.canvas.style.height = `${cssHeight}px`;
    this.ensureCapacity(cols * rows);
  }

  ensureCapacity(cells: number): void {
    if (cells <= this.instanceCapacity) return;
    const gl = this.gl;
    this.instanceCapacity = Math.max(cells, 2 * this.instanceCapacity, MIN_CAPACITY);
    this.instanceBuf = new Float32Array(this.instanceCapacity * FLOATS_PER_CELL);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.instanceVBO);
    gl.bufferData(gl.ARRAY_BUFFER, this.instanceBuf.byteLength, gl.DYNAMIC_DRAW);
  }

  beginFrame(): void {
    this.pending = [];
  }

  renderInto(frame: RenderFrame, selection: ViewportSelection | null, rect: PaneRect, options: PaneDrawOptions): void {
    this.pending.push({ frame, selection, rect, options });
  }

  endFrame(): void {
    const gl = this.gl;
    const draws = this.pending;
    this.pending = [];
    const sameLayout = draws.length === this.drawn.size && draws.every((d) => this.drawn.has(rectKey(d.rect)));
    if (!sameLayout) {
      this.drawn.clear();
      gl.disable(gl.SCISSOR_TEST);
      gl.viewport(0, 0, this.canvas.width, this.canvas.height);
      const [r, g, b] = this.bgColor;
      gl.clearColor(r, g, b, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
    }
    for (const d of draws) this.drawPane(d);
    gl.disable(gl.SCISSOR_TEST);
    gl.viewport(0, 0, this.canvas.width, this.canvas.height);
    if (draws.length > 0) this.keepFrameMemorySoon();
  }

  /**
   * The heap keeper's 16 MiB texture took a quarter of a second on two busy cores: made in its own
   * task once a frame has drawn a pane, it no longer holds the window's first picture back, and it is
   * in place before the full redraws it is for.
   */
  private keepFrameMemorySoon(): void {
    if (this.frameMemoryAsked) return;
    this.frameMemoryAsked = true;
    this.frameMemoryTimer = setTimeout(() => {
      this.frameMemoryTimer = null;
      keepFrameMemory(this.gl);
    }, 0);
  }

  updateTheme(theme: Theme): void {
    this.cursorColor = parseHexColor(theme.cursor);
    this.bgColor = parseHexColor(theme.background);
    this.drawn.clear();
  }

  dispose(): void {
    if (this.frameMemoryTimer !== null) clearTimeout(this.frameMemoryTimer);
    this.frameMemoryTimer = null;
    const gl = this.gl;
    gl.deleteProgram(this.program);
    gl.deleteProgram(this.cursorProgram);
    gl.deleteBuffer(this.quadVBO);
    gl.deleteBuffer(this.instanceVBO);
    gl.deleteTexture(this.atlasTex);
    gl.deleteVertexArray(this.cellVAO);
    gl.deleteVertexArray(this.cursorVAO);
    gl.getExtension("WEBGL_lose_context")?.loseContext();
  }

  private drawPane(d: PaneDraw): void {
    const gl = this.gl;
    const pane = devicePaneRect(d.rect, this.m.dpr);
    const bottom = this.canvas.height - pane.y - pane.h;
    gl.enable(gl.SCISSOR_TEST);
    gl.viewport(pane.x, bottom, pane.w, pane.h);
    gl.scissor(pane.x, bottom, pane.w, pane.h);
    this.maskRect = [pane.x, bottom, pane.w, pane.h];
    const radius = Math.round((d.options.cornerRadius ?? 0) * this.m.dpr);
    this.maskRadiusPx = Math.max(0, Math.min(radius, Math.floor(Math.min(pane.w, pane.h) / 2)));
    const floats = d.frame.cols * d.frame.rows * FLOATS_PER_CELL;
    const epoch = this.atlas.epoch;
    this.layOut(d.frame);
    const id = rectKey(d.rect);
    // The epoch moves when the atlas put other glyphs under unchanged coordinates.
    const key = paneKey(d, this.atlas.epoch);
    const before = this.drawn.get(id);
    const cursorRow = cursorRowOf(d);
    const whole = !before || before.key !== key || this.atlas.epoch !== epoch;
    const bands: [number, number][] = whole
      ? [[0, d.frame.rows]]
      : changedBands(this.instanceBuf, before.instances, d.frame.cols, d.frame.rows, [before.cursorRow, cursorRow]);
    if (whole) {
      // What the pane's mask leaves out (rounded corners) shows the canvas background.
      const [r, g, b] = this.bgColor;
      gl.clearColor(r, g, b, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
    }
    const p = devicePadding(d.options.padding, this.m.dpr);
    for (const [first, end] of bands) this.paintRows(d, first, end, whole, pane, bottom, p);
    const instances = before && before.instances.length === floats ? before.instances : new Float32Array(floats);
    instances.set(this.instanceBuf.subarray(0, floats));
    this.drawn.set(id, { key, cursorRow, instances });
  }

  /** Instance records of every cell of the frame, laid out again while the atlas moves glyphs. */
  private layOut(frame: RenderFrame): void {
    this.ensureCapacity(frame.cols * frame.rows);
    this.atlas.beginFrame();
    for (let pass = 0; pass < MAX_LAYOUT_PASSES; pass++) {
      const epoch = this.atlas.epoch;
      this.fillInstances(frame);
      if (this.atlas.epoch === epoch) break;
    }
    this.uploadAtlas();
  }

  /** Paints rows [first, end) of the pane: background, cells, then the overlays that cross them. */
  private paintRows(d: PaneDraw, first: number, end: number, whole: boolean, pane: PaneRect, bottom: number, p: number): void {
    const gl = this.gl;
    const { frame } = d;
    const { cellWidth, cellHeight } = this.m;
    const w = pane.w;
    const h = pane.h;
    if (!whole) {
      // Only this band of rows: everything below is clipped to it.
      const top = Math.max(0, p + first * cellHeight);
      const low = Math.min(h, p + end * cellHeight);
      gl.scissor(pane.x, bottom + h - low, pane.w, Math.max(0, low - top));
    }
    const offset = first * frame.cols;
    const count = (end - first) * frame.cols;
    gl.bindBuffer(gl.ARRAY_BUFFER, this.instanceVBO);
    gl.bufferSubData(gl.ARRAY_BUFFER, offset * STRIDE, this.instanceBuf, offset * FLOATS_PER_CELL, count * FLOATS_PER_CELL);

    gl.disable(gl.BLEND);
    const bg = frame.default_bg;
    const bgColor: Rgba = [((bg >> 16) & 255) / 255, ((bg >> 8) & 255) / 255, (bg & 255) / 255, 1];
    for (const r of marginRects(w, h, p, frame.cols * cellWidth, frame.rows * cellHeight)) {
      this.fillRect(r.x, r.y, r.w, r.h, w, h, bgColor, 0);
    }

    const u = this.uniforms;
    gl.useProgram(this.program);
    gl.bindVertexArray(this.cellVAO);
    this.pointCellAttributes(offset);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, this.atlasTex);
    gl.uniform1i(u.uAtlas, 0);
    gl.uniform2f(u.uViewportPx, w, h);
    gl.uniform2f(u.uCellPx, cellWidth, cellHeight);
    gl.uniform2f(u.uGridOriginPx, p, p);
    gl.uniform1f(u.uUnderlineY, 1 - 2 / cellHeight);
    gl.uniform1f(u.uUnderlineH, 1 / cellHeight);
    gl.uniform1f(u.uStrikethroughY, 0.5 - 0.5 / cellHeight);
    gl.uniform1f(u.uStrikethroughH, 1 / cellHeight);
    this.pushMask(u);
    gl.drawArraysInstanced(gl.TRIANGLE_STRIP, 0, 4, count);
    this.pointCellAttributes(0);

    if (d.selection) this.drawSelection(frame, d.selection, w, h, p);
    const cursor = frame.cursor;
    const row = cursorRowOf(d);
    if (cursor && row >= first && row < end) this.drawCursor(cursor.x, cursor.y, cursor.style, w, h, p);
    gl.bindVertexArray(null);
    gl.scissor(pane.x, bottom, pane.w, pane.h);
  }

  /** Points the cell VAO's instance attributes at the record of instance `first`. */
  private pointCellAttributes(first: number): void {
    const gl = this.gl;
    gl.bindBuffer(gl.ARRAY_BUFFER, this.instanceVBO);
    for (const [loc, size, offset] of CELL_ATTRIBUTES) {
      gl.vertexAttribPointer(loc, size, gl.FLOAT, false, STRIDE, offset + first * STRIDE);
    }
  }

  /** One instance record per cell, rows top to bottom; missing entries are empty default cells. */
  private fillInstances(frame: RenderFrame): void {
    const buf = this.instanceBuf;
    const { cols, rows, cells } = frame;
    let o = 0;
    for (let row = 0; row < rows; row++) {
      for (let col = 0; col < cols; col++, o += FLOATS_PER_CELL) {
        const index = row * cols + col;
        const cell: RenderCell | undefined = cells[index];
        let fg = frame.default_fg;
        let bg = frame.default_bg;
        let flags = 0;
        let slot: GlyphSlot;
        let half = 0; // 0 whole slot, 1 left half, 2 right half
        if (!cell) {
          slot = this.atlas.get(32, 0);
        } else {
          fg = cell.fg;
          bg = cell.bg;
          flags = cell.flags;
          const left = col > 0 ? cells[index - 1] : undefined;
          if (flags & F_WIDE && cell.ch !== 0) {
            slot = this.atlas.get(cell.ch, atlasStyle(flags), 2, cell.text);
            half = 1;
          } else if (flags & F_SPACER_TAIL && left && left.flags & F_WIDE && left.ch !== 0) {
            slot = this.atlas.get(left.ch, atlasStyle(left.flags), 2, left.text);
            half = 2;
            fg = left.fg;
            flags &= ~F_SPACER_TAIL;
          } else if (flags & F_SPACER_TAIL) {
            slot = this.atlas.get(0, 0);
          } else {
            slot = this.atlas.get(cell.ch === 0 ? 32 : cell.ch, atlasStyle(flags), 1, cell.text);
          }
        }
        const mid = (slot.u0 + slot.u1) / 2;
        buf[o] = col;
        buf[o + 1] = row;
        buf[o + 2] = half === 2 ? mid : slot.u0;
        buf[o + 3] = slot.v0;
        buf[o + 4] = half === 1 ? mid : slot.u1;
        buf[o + 5] = slot.v1;
        buf[o + 6] = ((fg >> 16) & 255) / 255;
        buf[o + 7] = ((fg >> 8) & 255) / 255;
        buf[o + 8] = (fg & 255) / 255;
        buf[o + 9] = 1;
        buf[o + 10] = ((bg >> 16) & 255) / 255;
        buf[o + 11] = ((bg >> 8) & 255) / 255;
        buf[o + 12] = (bg & 255) / 255;
        buf[o + 13] = 1;
        buf[o + 14] = slot.isColor ? flags | F_COLOR_GLYPH : flags;
      }
    }
  }

  private uploadAtlas(): void {
    const baked = this.atlas.takeBaked();
    if (!this.atlas.dirty && baked.length === 0) return;
    const gl = this.gl;
    gl.bindTexture(gl.TEXTURE_2D, this.atlasTex);
    if (this.atlas.dirty) {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, this.atlas.source);
      this.atlas.dirty = false;
      return;
    }
    for (const glyph of baked) {
      gl.texSubImage2D(gl.TEXTURE_2D, 0, glyph.x, glyph.y, gl.RGBA, gl.UNSIGNED_BYTE, glyph.pixels);
    }
  }

  private pushMask(u: { uMaskRect: WebGLUniformLocation | null; uMaskRadius: WebGLUniformLocation | null }): void {
    const [x, y, w, h] = this.maskRect;
    this.gl.uniform4f(u.uMaskRect, x, y, w, h);
    this.gl.uniform1f(u.uMaskRadius, this.maskRadiusPx);
  }

  /** Fills a rectangle of pane pixels (y down) with the overlay program. */
  private fillRect(x: number, y: number, rw: number, rh: number, w: number, h: number, color: Rgba, style: number): void {
    const gl = this.gl;
    const u = this.cursorUniforms;
    gl.useProgram(this.cursorProgram);
    gl.bindVertexArray(this.cursorVAO);
    gl.uniform2f(u.uViewportPx, w, h);
    gl.uniform2f(u.uOriginPx, x, y);
    gl.uniform2f(u.uSizePx, rw, rh);
    gl.uniform4f(u.uColor, color[0], color[1], color[2], color[3]);
    gl.uniform1i(u.uStyle, style);
    this.pushMask(u);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  }

  private blendOn(): void {
    const gl = this.gl;
    gl.enable(gl.BLEND);
    gl.blendFuncSeparate(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.ONE, gl.ONE);
  }

  private drawSelection(frame: RenderFrame, selection: ViewportSelection, w: number, h: number, p: number): void {
    const bands = selectionBands(selection, frame.cols, frame.rows);
    if (bands.length === 0) return;
    const { cellWidth, cellHeight } = this.m;
    const color: Rgba = [SELECTION_RGB[0] / 255, SELECTION_RGB[1] / 255, SELECTION_RGB[2] / 255, SELECTION_ALPHA];
    this.blendOn();
    for (const b of bands) {
      this.fillRect(p + b.col * cellWidth, p + b.row * cellHeight, b.cols * cellWidth, b.rows * cellHeight, w, h, color, 0);
    }
    this.gl.disable(this.gl.BLEND);
  }

  private drawCursor(cx: number, cy: number, style: number, w: number, h: number, p: number): void {
    const { cellWidth, cellHeight, dpr } = this.m;
    const thick = Math.max(1, Math.round(2 * dpr));
    const x = p + cx * cellWidth;
    let y = p + cy * cellHeight;
    let rw = cellWidth;
    let rh = cellHeight;
    if (style === CURSOR_BAR) rw = thick;
    else if (style === CURSOR_UNDERLINE) {
      y += cellHeight - thick;
      rh = thick;
    }
    const alpha = style === CURSOR_BLOCK ? BLOCK_CURSOR_ALPHA : 1;
    const [r, g, b] = this.cursorColor;
    if (alpha < 1) this.blendOn();
    this.fillRect(x, y, rw, rh, w, h, [r, g, b, alpha], style);
    if (alpha < 1) this.gl.disable(this.gl.BLEND);
  }
}
