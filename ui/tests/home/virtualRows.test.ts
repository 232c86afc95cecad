import { describe, expect, it } from "vitest";
import { rowWindow, windowPadding, type RowGeometry } from "../../src/views/home/virtualRows";

const PITCH = 50;
const at = (scrollTop: number, over: Partial<RowGeometry> = {}): RowGeometry => ({
  scrollTop,
  viewport: 500,
  listTop: 100,
  pitch: PITCH,
  page: 0,
  ...over,
});

describe("the window of drawn rows", () => {
  it.each([
    ["no rows", 0, at(0), { start: 0, end: 0 }],
    ["no row measured yet: a screenful of the shortest rows", 20_000, at(0, { pitch: 0 }), { start: 0, end: 11 }],
    ["no layout, the page's height unknown: the first rows", 20_000, at(0, { viewport: 0 }), { start: 0, end: 30 }],
    ["no layout: the page's height of the shortest rows", 20_000, at(0, { viewport: 0, page: 600 }), { start: 0, end: 13 }],
    ["no layout, a page taller than the list", 5, at(0, { viewport: 0, page: 600 }), { start: 0, end: 5 }],
    ["fewer rows than the margin", 3, at(0), { start: 0, end: 3 }],
    // The header (100 px) is on screen: rows 0..8 are in view, 8 more below.
    ["at the top", 20_000, at(0), { start: 0, end: 19 }],
    ["in the middle", 20_000, at(100 + 1000 * PITCH + 10), { start: 992, end: 1019 }],
    ["at the very end", 20_000, at(100 + 20_000 * PITCH - 500), { start: 19_981, end: 20_000 }],
    ["scrolled past the end of a list that shrank", 100, at(100 + 20_000 * PITCH), { start: 81, end: 100 }],
  ])("%s", (_what, count, geometry, expected) => {
    expect(rowWindow(count, geometry, 8)).toEqual(expected);
  });

  it("every row is drawn at some scroll position, and the viewport is always covered", () => {
    const count = 1_234;
    const seen = new Uint8Array(count);
    const end = 100 + count * PITCH;
    for (let scrollTop = 0; scrollTop <= end; scrollTop += 37) {
      const w = rowWindow(count, at(scrollTop), 8);
      for (let i = w.start; i < w.end; i++) seen[i] = 1;
      const firstInView = Math.max(0, Math.floor((scrollTop - 100) / PITCH));
      const lastInView = Math.min(count - 1, Math.floor((scrollTop + 500 - 100) / PITCH));
      if (firstInView < count) {
        expect(w.start).toBeLessThanOrEqual(firstInView);
        expect(w.end).toBeGreaterThan(lastInView);
      }
    }
    expect(seen.every((s) => s === 1)).toBe(true);
  });

  it("the padding and the drawn rows add up to the whole list, wherever the window is", () => {
    for (const w of [{ start: 0, end: 19 }, { start: 500, end: 527 }, { start: 981, end: 1000 }]) {
      const pad = windowPadding(1_000, w, PITCH);
      expect(pad.top + (w.end - w.start) * PITCH + pad.bottom).toBe(1_000 * PITCH);
      expect(pad.top).toBe(w.start * PITCH);
    }
  });
});
