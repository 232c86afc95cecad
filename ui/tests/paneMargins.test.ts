import { describe, expect, it } from "vitest";
import { marginRects } from "../src/terminal/webglRenderer";

describe("marginRects", () => {
  it.each([
    ["a grid that fills the pane exactly", [80, 40, 0, 80, 40], []],
    ["a grid short of the right and bottom edges", [85, 45, 0, 80, 40], [
      { x: 0, y: 40, w: 85, h: 5 },
      { x: 80, y: 0, w: 5, h: 40 },
    ]],
    ["padding on all four sides", [100, 60, 6, 80, 40], [
      { x: 0, y: 0, w: 100, h: 6 },
      { x: 0, y: 46, w: 100, h: 14 },
      { x: 0, y: 6, w: 6, h: 40 },
      { x: 86, y: 6, w: 14, h: 40 },
    ]],
    ["a grid larger than the pane, clipped by it", [50, 30, 3, 80, 40], [
      { x: 0, y: 0, w: 50, h: 3 },
      { x: 0, y: 3, w: 3, h: 27 },
    ]],
  ])("%s", (_name, [w, h, p, gridW, gridH], expected) => {
    expect(marginRects(w, h, p, gridW, gridH)).toEqual(expected);
  });

  it("together with the grid covers every pixel of the pane once", () => {
    const [w, h, p, gridW, gridH] = [37, 23, 4, 24, 12];
    const hits = new Array(w * h).fill(0);
    const paint = (r: { x: number; y: number; w: number; h: number }) => {
      for (let y = r.y; y < Math.min(h, r.y + r.h); y++) for (let x = r.x; x < Math.min(w, r.x + r.w); x++) hits[y * w + x]++;
    };
    for (const r of marginRects(w, h, p, gridW, gridH)) paint(r);
    paint({ x: p, y: p, w: gridW, h: gridH });
    expect(hits.every((n) => n === 1)).toBe(true);
  });
});
