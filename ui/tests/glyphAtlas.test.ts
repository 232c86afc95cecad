import { describe, expect, it, vi } from "vitest";
import { GlyphAtlas, MAX_BAKED_UPLOADS, isColorCoverage, type AtlasCanvasFactory } from "../src/terminal/glyphAtlas";

const BASELINE = 28;

/** A canvas that remembers which text was drawn where, and copies that on drawImage. */
class TextCanvas {
  glyphs = new Map<string, string>();
  constructor(public width: number, public height: number) {}
}

function textCanvasFactory(made: TextCanvas[] = []): AtlasCanvasFactory {
  return (width, height) => {
    const canvas = new TextCanvas(width, height);
    made.push(canvas);
    const ctx = {
      font: "",
      fillStyle: "",
      textBaseline: "",
      clearRect(x: number, y: number, w: number, h: number) {
        // A slot holds at most the glyph drawn at its own origin; only whole-canvas clears need a scan.
        if (w * h < canvas.width * canvas.height) {
          canvas.glyphs.delete(`${x},${y + BASELINE}`);
          return;
        }
        for (const key of [...canvas.glyphs.keys()]) {
          const [gx, gy] = key.split(",").map(Number);
          if (gx >= x && gx < x + w && gy > y && gy <= y + h) canvas.glyphs.delete(key);
        }
      },
      fillText(text: string, x: number, y: number) {
        canvas.glyphs.set(`${x},${y}`, `${ctx.font}:${text}`);
      },
      drawImage(src: TextCanvas) {
        for (const [k, v] of src.glyphs) canvas.glyphs.set(k, v);
      },
      getImageData(_x: number, _y: number, w: number, h: number) {
        return { data: new Uint8ClampedArray(w * h * 4) };
      },
    };
    return { canvas: canvas as unknown as HTMLCanvasElement, ctx: ctx as unknown as CanvasRenderingContext2D };
  };
}

function atlas(options: { cellWidth?: number; maxHeight?: number } = {}) {
  const made: TextCanvas[] = [];
  const a = new GlyphAtlas(options.cellWidth ?? 16, 34, BASELINE, 28, "Mono", 2, {
    maxHeight: options.maxHeight,
    createCanvas: textCanvasFactory(made),
  });
  return { a, current: () => made[made.length - 1] };
}

/** What the atlas canvas holds at a slot's top-left corner. */
function drawnAt(a: GlyphAtlas, canvas: TextCanvas, slot: { u0: number; v0: number }): string | undefined {
  return canvas.glyphs.get(`${Math.round(slot.u0 * a.width)},${Math.round(slot.v0 * a.height) + BASELINE}`);
}

describe("glyph atlas slots", () => {
  it("keeps one slot per code point, face and span", () => {
    const { a, current } = atlas();
    const regular = a.get(65, 0);
    expect(a.get(65, 0)).toBe(regular);
    const bold = a.get(65, 1);
    const boldItalic = a.get(65, 3);
    const wide = a.get(0x4e2d, 0, 2);
    const narrow = a.get(0x4e2d, 0, 1);
    const empty = a.get(0, 0);
    const space = a.get(32, 0);
    const cluster = a.get(0x1f44d, 0, 2, "👍🏽");
    expect(a.slotCount).toBe(8);
    expect(new Set([regular, bold, boldItalic, wide, narrow, empty, space, cluster]).size).toBe(8);
    expect((wide.u1 - wide.u0) * a.width).toBe(32);
    expect((narrow.u1 - narrow.u0) * a.width).toBe(16);
    expect((regular.v1 - regular.v0) * a.height).toBe(34);
    const canvas = current();
    expect(drawnAt(a, canvas, regular)).toBe("28px Mono:A");
    expect(drawnAt(a, canvas, bold)).toBe("bold 28px Mono:A");
    expect(drawnAt(a, canvas, boldItalic)).toBe("italic bold 28px Mono:A");
    expect(drawnAt(a, canvas, empty)).toBe("28px Mono: ");
    expect(drawnAt(a, canvas, cluster)).toBe("28px Mono:👍🏽");
  });

  it("packs 120 cells of 16 px per shelf with a one-pixel gutter", () => {
    const { a } = atlas();
    const slots = Array.from({ length: 121 }, (_, i) => a.get(0x4e00 + i, 0));
    expect(slots[1].u0 * a.width).toBe(17);
    expect(slots[119].u0 * a.width).toBe(119 * 17);
    expect([slots[120].u0, slots[120].v0 * a.height]).toEqual([0, 35]);
  });

  it("lets a slot end exactly at the right edge and opens a shelf for one that does not fit", () => {
    // Slots of 2 px plus gutter: the 683rd starts at 2046 and ends at 2048.
    const { a } = atlas({ cellWidth: 2 });
    const slots = Array.from({ length: 683 }, (_, i) => a.get(0x4e00 + i, 0));
    expect(slots[682].u1).toBe(1);
    expect(slots[682].v0).toBe(0);
    const wide = a.get(0x5000, 0, 2);
    expect([wide.u0, wide.v0 * a.height]).toEqual([0, 35]);
  });
});

describe("a full atlas", () => {
  const distinct = (n: number, from = 0x4e00) => Array.from({ length: n }, (_, i) => from + i);

  // Slots of 16 x 34 with a gutter: 120 a strip of 35 rows, 7 strips in the first 256 rows.
  it.each([
    [1, 256],
    [840, 256],
    [841, 512],
    [1680, 512],
    [1681, 1024],
    [3481, 2048],
    [6960, 2048],
    [6961, 4096],
  ])("starts small and after %i glyphs is %i rows tall", (glyphs, height) => {
    const made: TextCanvas[] = [];
    const a = new GlyphAtlas(16, 34, BASELINE, 28, "Mono", 2, { maxHeight: 8192, createCanvas: textCanvasFactory(made) });
    expect([made[0].width, made[0].height]).toEqual([2048, 256]);
    a.beginFrame();
    for (const cp of distinct(glyphs)) a.get(cp, 0);
    expect(a.height).toBe(height);
    expect([made[made.length - 1].width, made[made.length - 1].height]).toEqual([2048, height]);
  });

  it("grows by a page and keeps every glyph of a frame correct", () => {
    const { a, current } = atlas({ maxHeight: 8192 });
    a.beginFrame();
    const epoch = a.epoch;
    // 6,960 cells of 16 × 34 fill one page; 10,000 need a second.
    const glyphs = distinct(10_000);
    for (const cp of glyphs) a.get(cp, 0);
    expect(a.height).toBe(4096);
    expect(a.epoch).not.toBe(epoch);
    const canvas = current();
    for (const cp of glyphs) expect(drawnAt(a, canvas, a.get(cp, 0))).toBe(`28px Mono:${String.fromCodePoint(cp)}`);
  });

  it("at its largest size clears only glyphs the frame being drawn no longer uses", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { a, current } = atlas({ maxHeight: 2048 });
    a.beginFrame();
    for (const cp of distinct(6960)) a.get(cp, 0);
    expect(warn).not.toHaveBeenCalled();
    a.beginFrame();
    const second = [...distinct(100), ...distinct(100, 0x9000)];
    const epoch = a.epoch;
    for (const cp of second) a.get(cp, 0);
    expect(a.epoch).not.toBe(epoch);
    expect(warn).toHaveBeenCalledWith("glyph atlas exhausted; clearing and re-baking from slot 0");
    // The renderer lays the frame out again after the epoch moved: now every glyph is right.
    const slots = second.map((cp) => a.get(cp, 0));
    for (const [i, cp] of second.entries()) {
      expect(drawnAt(a, current(), slots[i])).toBe(`28px Mono:${String.fromCodePoint(cp)}`);
    }
    expect(a.slotCount).toBe(200);
  });

  it("says so when one frame alone needs more glyphs than it can hold", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { a } = atlas({ maxHeight: 2048 });
    a.beginFrame();
    for (const cp of distinct(6961)) a.get(cp, 0);
    expect(warn).toHaveBeenCalledWith("glyph atlas too small for one frame; clearing and re-baking from slot 0");
  });

  it("fails without a 2D context", () => {
    expect(() => new GlyphAtlas(8, 16, 12, 14, "Mono", 1, { createCanvas: () => null })).toThrow(
      "could not create atlas 2d context",
    );
  });
});

describe("what the renderer uploads", () => {
  const distinct = (n: number, from = 0x4e00) => Array.from({ length: n }, (_, i) => from + i);

  /** What the renderer does at a draw: the new glyphs one by one, or the canvas whole. */
  function upload(a: GlyphAtlas) {
    const glyphs = a.takeBaked();
    const whole = a.dirty;
    a.dirty = false;
    return { whole, glyphs };
  }

  /** Bakes glyphs with an upload every `every` of them, as draws between bursts of new text would. */
  function bakeInDraws(a: GlyphAtlas, codePoints: number[], every = 100) {
    for (const [i, cp] of codePoints.entries()) {
      a.get(cp, 0);
      if ((i + 1) % every === 0) upload(a);
    }
  }

  it("needs nothing uploaded when new, then each glyph baked since the last upload once, from its own slot", () => {
    const { a } = atlas();
    expect(upload(a)).toEqual({ whole: false, glyphs: [] });
    const first = a.get(0x41, 0);
    const second = a.get(0x42, 0);
    a.get(0x41, 0);
    const { whole, glyphs } = upload(a);
    expect(whole).toBe(false);
    expect(glyphs.map((g) => [g.x, g.y])).toEqual([
      [first.u0 * a.width, first.v0 * a.height],
      [second.u0 * a.width, second.v0 * a.height],
    ]);
    for (const g of glyphs) expect(g.pixels.data.length).toBe(16 * 34 * 4);
    expect(upload(a)).toEqual({ whole: false, glyphs: [] });
  });

  it.each([
    ["more new glyphs than go up one by one", () => {
      const { a } = atlas();
      for (const cp of distinct(MAX_BAKED_UPLOADS + 1)) a.get(cp, 0);
      return a;
    }],
    ["the canvas grew by a page", () => {
      const { a } = atlas({ maxHeight: 8192 });
      // 6,960 slots fill the first page; the uploads before the last few glyphs went one by one.
      bakeInDraws(a, distinct(6950));
      a.get(0x8000, 0);
      for (const cp of distinct(20, 0x9000)) a.get(cp, 0);
      expect(a.height).toBe(4096);
      return a;
    }],
    ["the canvas was cleared at its largest size", () => {
      vi.spyOn(console, "warn").mockImplementation(() => {});
      const { a } = atlas({ maxHeight: 2048 });
      a.beginFrame();
      bakeInDraws(a, distinct(6950));
      a.beginFrame();
      for (const cp of distinct(20, 0x9000)) a.get(cp, 0);
      return a;
    }],
    ["a glyph could not be read back", () => {
      const factory = textCanvasFactory();
      const a = new GlyphAtlas(16, 34, BASELINE, 28, "Mono", 2, {
        createCanvas: (w, h) => {
          const made = factory(w, h)!;
          (made.ctx as unknown as { getImageData: () => never }).getImageData = () => {
            throw new Error("tainted");
          };
          return made;
        },
      });
      a.get(0x41, 0);
      return a;
    }],
  ])("uploads the canvas whole once %s", (name, setUp) => {
    const a = setUp();
    expect(upload(a)).toEqual({ whole: true, glyphs: [] });
    // After that upload, glyphs go up one by one again, but none can while read-back fails.
    a.get(0x7000, 0);
    expect(upload(a).whole).toBe(name === "a glyph could not be read back");
  });
});

describe("colour test", () => {
  const pixels = (rgba: number[][]) => new Uint8ClampedArray(rgba.flat());
  it.each([
    ["white coverage", [[255, 255, 255, 255], [128, 128, 128, 200]], false],
    ["grey with slight noise", [[200, 204, 198, 255]], false],
    ["coloured but nearly transparent", [[255, 0, 0, 20]], false],
    ["one coloured pixel", [[0, 0, 0, 0], [255, 40, 40, 255]], true],
  ])("%s", (_name, rgba, coloured) => {
    expect(isColorCoverage(pixels(rgba as number[][]), rgba.length)).toBe(coloured);
  });
});
