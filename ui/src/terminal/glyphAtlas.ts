// The WebGL2 renderer's glyph cache: every glyph drawn once, in white, into
// cell-sized slots of one canvas that is uploaded as a texture. The canvas is
// 2048 pixels wide and starts 256 rows tall: a prompt's few dozen glyphs fit,
// and the first frame does not wait for 16 MiB of canvas and texture to be
// allocated and cleared (up to a fifth of a second each on two busy cores
// with software GL). It doubles up to a page of 2048 rows, then grows by
// pages, so a screen full of distinct glyphs never pushes out glyphs it still
// shows. Only when the largest size is full are the glyphs cleared, and then
// only if some were not used by the frame being drawn: that frame is then laid
// out again.

import { fontStyleWords } from "./flags";

export const ATLAS_SIZE = 2048;
const FIRST_ATLAS_HEIGHT = 256;
const GUTTER = 1;
const DEFAULT_MAX_HEIGHT = 4 * ATLAS_SIZE;

export interface GlyphSlot {
  u0: number;
  v0: number;
  u1: number;
  v1: number;
  isColor: boolean;
}

interface PlacedSlot extends GlyphSlot {
  x: number;
  y: number;
  w: number;
  h: number;
  lastUsed: number;
}

type AtlasCanvas = OffscreenCanvas | HTMLCanvasElement;
type AtlasContext = OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D;

export interface AtlasSurface {
  canvas: AtlasCanvas;
  ctx: AtlasContext;
}

export type AtlasCanvasFactory = (width: number, height: number) => AtlasSurface | null;

export interface AtlasOptions {
  /** The tallest canvas the texture may have (the GL's largest texture size). */
  maxHeight?: number;
  createCanvas?: AtlasCanvasFactory;
}

function defaultCanvas(width: number, height: number): AtlasSurface | null {
  const canvas: AtlasCanvas =
    typeof OffscreenCanvas !== "undefined" ? new OffscreenCanvas(width, height) : document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d", { willReadFrequently: true }) as AtlasContext | null;
  return ctx ? { canvas, ctx } : null;
}

/** Single code points are keyed by number so a lookup costs no string; clusters by their text. */
function plainKey(codePoint: number, style: number, span: number): number {
  return (codePoint * 4 + style) * 2 + (span - 1);
}

function clusterKey(text: string, style: number, span: number): string {
  return `${text}|${style}|${span}`;
}

/** A glyph drawn in white is grey everywhere; two channels apart means it brings its own colours. */
export function isColorCoverage(data: Uint8ClampedArray, pixels: number): boolean {
  const step = Math.max(1, Math.floor(pixels / 64));
  for (let i = 0; i < pixels; i += step) {
    const o = i * 4;
    if (data[o + 3] < 32) continue;
    const r = data[o], g = data[o + 1], b = data[o + 2];
    if (Math.abs(r - g) > 6 || Math.abs(g - b) > 6 || Math.abs(r - b) > 6) return true;
  }
  return false;
}

/** A glyph baked since the last upload: its place on the canvas and its pixels, as read back. */
export interface BakedGlyph {
  x: number;
  y: number;
  pixels: ImageData;
}

/**
 * More glyphs than this baked between two uploads (a screen of new text) go up with the
 * canvas whole, in one upload, rather than one by one.
 */
export const MAX_BAKED_UPLOADS = 256;

export class GlyphAtlas {
  readonly width = ATLAS_SIZE;
  height = FIRST_ATLAS_HEIGHT;
  /**
   * True when the canvas must be uploaded whole (it grew, was cleared, or a glyph could not be
   * read back). A new canvas is blank, as is the texture the renderer allocates for it.
   */
  dirty = false;
  /** Moves whenever slots handed out earlier stop being valid (the canvas grew or was cleared). */
  epoch = 0;

  private surface: AtlasSurface;
  private readonly slots = new Map<number, PlacedSlot>();
  private readonly clusters = new Map<string, PlacedSlot>();
  private baked: BakedGlyph[] = [];
  private readonly fontKey: string;
  private readonly maxHeight: number;
  private readonly createCanvas: AtlasCanvasFactory;
  private nextX = 0;
  private nextY = 0;
  private rowH = 0;
  private frame = 0;

  constructor(
    readonly cellWidth: number,
    readonly cellHeight: number,
    readonly baseline: number,
    readonly fontPx: number,
    readonly fontFamily: string,
    readonly dpr: number,
    options: AtlasOptions = {},
  ) {
    this.fontKey = `${fontPx}px ${fontFamily}`;
    this.maxHeight = Math.max(ATLAS_SIZE, Math.floor((options.maxHeight ?? DEFAULT_MAX_HEIGHT) / ATLAS_SIZE) * ATLAS_SIZE);
    this.createCanvas = options.createCanvas ?? defaultCanvas;
    const surface = this.createCanvas(this.width, this.height);
    if (!surface) throw new Error("could not create atlas 2d context");
    this.surface = surface;
    this.resetContext();
    surface.ctx.clearRect(0, 0, this.width, this.height);
  }

  get source(): AtlasCanvas {
    return this.surface.canvas;
  }

  get slotCount(): number {
    return this.slots.size + this.clusters.size;
  }

  /** Starts a new draw: glyphs asked for from now on count as used by it. */
  beginFrame(): void {
    this.frame += 1;
  }

  /** The slot of a glyph, baked on first use; `text` is a cell's whole grapheme cluster. */
  get(codePoint: number, style: number, span = 1, text?: string): GlyphSlot {
    let slot: PlacedSlot | undefined;
    if (text === undefined) {
      const key = plainKey(codePoint, style, span);
      slot = this.slots.get(key);
      if (!slot) this.slots.set(key, (slot = this.bake(codePoint === 0 ? " " : String.fromCodePoint(codePoint), style, span)));
    } else {
      const key = clusterKey(text, style, span);
      slot = this.clusters.get(key);
      if (!slot) this.clusters.set(key, (slot = this.bake(text, style, span)));
    }
    slot.lastUsed = this.frame;
    return slot;
  }

  private resetContext(): void {
    const ctx = this.surface.ctx;
    ctx.textBaseline = "alphabetic";
    ctx.fillStyle = "#ffffff";
  }

  private bake(glyph: string, style: number, span: number): PlacedSlot {
    const w = this.cellWidth * span;
    const h = this.cellHeight;
    this.makeRoom(w, h);
    const x = this.nextX;
    const y = this.nextY;
    this.nextX += w + GUTTER;
    this.rowH = Math.max(this.rowH, h + GUTTER);
    const ctx = this.surface.ctx;
    ctx.clearRect(x, y, w, h);
    ctx.font = fontStyleWords(style) + this.fontKey;
    ctx.fillStyle = "#ffffff";
    ctx.textBaseline = "alphabetic";
    ctx.fillText(glyph, x, y + this.baseline);
    const pixels = this.readBack(x, y, w, h);
    const isColor = pixels !== null && isColorCoverage(pixels.data, w * h);
    const slot: PlacedSlot = { x, y, w, h, u0: 0, v0: 0, u1: 0, v1: 0, isColor, lastUsed: 0 };
    this.place(slot);
    this.noteBaked(x, y, pixels);
    return slot;
  }

  /**
   * The glyphs baked since the last call, for the renderer to upload one by one; empty when the
   * canvas is to be uploaded whole (`dirty`). Uploading only the new glyphs keeps a frame that
   * brings a few from copying the whole canvas (16 MiB at one page) into the texture.
   */
  takeBaked(): BakedGlyph[] {
    const baked = this.baked;
    this.baked = [];
    return this.dirty ? [] : baked;
  }

  private noteBaked(x: number, y: number, pixels: ImageData | null): void {
    if (this.dirty) return;
    if (pixels === null || this.baked.length >= MAX_BAKED_UPLOADS) {
      this.wholeCanvasChanged();
      return;
    }
    this.baked.push({ x, y, pixels });
  }

  private wholeCanvasChanged(): void {
    this.dirty = true;
    this.baked = [];
  }

  private place(slot: PlacedSlot): void {
    slot.u0 = slot.x / this.width;
    slot.v0 = slot.y / this.height;
    slot.u1 = (slot.x + slot.w) / this.width;
    slot.v1 = (slot.y + slot.h) / this.height;
  }

  private makeRoom(w: number, h: number): void {
    if (this.nextX + w > this.width) {
      this.nextX = 0;
      this.nextY += this.rowH;
      this.rowH = 0;
    }
    if (this.nextY + h <= this.height) return;
    const taller = this.height < ATLAS_SIZE ? Math.min(2 * this.height, ATLAS_SIZE) : this.height + ATLAS_SIZE;
    if (taller <= this.maxHeight && this.grow(taller)) return;
    this.startOver();
  }

  /** A taller canvas (twice as tall, or one more page); the glyphs baked so far are copied over. */
  private grow(height: number): boolean {
    const bigger = this.createCanvas(this.width, height);
    if (!bigger) return false;
    bigger.ctx.clearRect(0, 0, this.width, height);
    bigger.ctx.drawImage(this.surface.canvas, 0, 0);
    this.surface = bigger;
    this.height = height;
    this.resetContext();
    for (const slot of this.slots.values()) this.place(slot);
    for (const slot of this.clusters.values()) this.place(slot);
    this.epoch += 1;
    this.wholeCanvasChanged();
    return true;
  }

  private startOver(): void {
    const frameAlone = [...this.slots.values(), ...this.clusters.values()].every((s) => s.lastUsed === this.frame);
    // When the frame being drawn alone needs more glyphs than the largest atlas
    // holds, some of its cells stay wrong until a smaller frame comes.
    console.warn(
      frameAlone
        ? "glyph atlas too small for one frame; clearing and re-baking from slot 0"
        : "glyph atlas exhausted; clearing and re-baking from slot 0",
    );
    this.slots.clear();
    this.clusters.clear();
    this.surface.ctx.clearRect(0, 0, this.width, this.height);
    this.wholeCanvasChanged();
    this.epoch += 1;
    this.nextX = 0;
    this.nextY = 0;
    this.rowH = 0;
  }

  /** A glyph's pixels; null from a canvas that may not be read back (the glyph is then tinted like text). */
  private readBack(x: number, y: number, w: number, h: number): ImageData | null {
    try {
      return this.surface.ctx.getImageData(x, y, w, h);
    } catch {
      return null;
    }
  }
}
