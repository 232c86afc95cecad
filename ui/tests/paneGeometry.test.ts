import { describe, expect, it } from "vitest";
import { dropSide, gridFit, splitDirectionOf, toViewportSelection } from "../src/terminal/paneGeometry";
import { selectionBands } from "../src/terminal/selectionBands";
import { makeFrame } from "./support/frames";

describe("grid that fits a pane", () => {
  it.each([
    // w, h, padding, cell w, cell h, dpr → cols, rows
    [800, 340, 0, 8, 17, 1, 100, 20],
    [800, 340, 6, 8, 17, 1, 98, 19],
    [5, 5, 0, 8, 17, 1, 1, 1],
    [5, 5, 6, 8, 17, 2, 1, 1],
    // At 1.25 the drawn cell is round(10) = 10 wide and round(21.25) = 21 high:
    // 800 CSS px are 1000 device px, which hold 100 drawn columns.
    [800, 340, 0, 8, 17, 1.25, 100, 20],
    // At 1.5 a 9 px cell is drawn 14 px wide (not 13.5): 900 CSS px = 1350 px hold 96, not 100.
    [900, 340, 0, 9, 17, 1.5, 96, 19],
    [900, 340, 6, 9, 17, 1.5, 95, 18],
  ])("%d×%d CSS px, padding %d, cell %d×%d at %d → %d×%d", (w, h, pad, cw, ch, dpr, cols, rows) => {
    const grid = gridFit(w, h, pad, { width: cw, height: ch, dpr });
    expect(grid).toEqual({ cols, rows });
    // The drawn grid never passes the pane's device edge.
    const device = { w: Math.round(cw * dpr), h: Math.round(ch * dpr) };
    const p = Math.round(pad * dpr);
    if (cols > 1) expect(p + cols * device.w).toBeLessThanOrEqual(Math.round(w * dpr) - p);
    if (rows > 1) expect(p + rows * device.h).toBeLessThanOrEqual(Math.round(h * dpr) - p);
  });
});

describe("drop zones", () => {
  const rect = { x: 100, y: 50, w: 400, h: 200 };
  it.each([
    // share of width, share of height → dir, dragged first, highlight
    [0.3, 0.5, "h", true, { x: 100, y: 50, w: 200, h: 200 }],
    [0.9, 0.5, "h", false, { x: 300, y: 50, w: 200, h: 200 }],
    [0.5, 0.8, "v", false, { x: 100, y: 150, w: 400, h: 100 }],
    [0.5, 0.1, "v", true, { x: 100, y: 50, w: 400, h: 100 }],
    [0.1, 0.05, "v", true, { x: 100, y: 50, w: 400, h: 100 }],
    [0.5, 0.5, "v", false, { x: 100, y: 150, w: 400, h: 100 }],
  ] as const)("at %d of the width and %d of the height", (gx, gy, dir, first, highlight) => {
    expect(dropSide(rect, rect.x + gx * rect.w, rect.y + gy * rect.h)).toEqual({
      dir,
      placeDraggedFirst: first,
      highlight,
    });
  });
});

describe("automatic split direction", () => {
  it.each([
    [100, 40, 8, 17, "h"],
    [40, 100, 8, 17, "v"],
    [10, 5, 8, 16, "h"],
    [10, 6, 8, 16, "v"],
  ] as const)("%d×%d cells of %d×%d px split %s", (cols, rows, cw, ch, dir) => {
    expect(splitDirectionOf(makeFrame({ cols, rows }), cw, ch)).toBe(dir);
  });
  it("splits side by side without a frame", () => {
    expect(splitDirectionOf(undefined, 8, 17)).toBe("h");
  });
});

describe("selection in the viewport", () => {
  const frame = makeFrame({ cols: 80, rows: 24, viewport_top: 100, scrollback_total: 124 });
  const sel = (c0: number, r0: number, c1: number, r1: number) => ({
    start: { col: c0, screenRow: r0 },
    end: { col: c1, screenRow: r1 },
  });
  it.each([
    [sel(3, 105, 7, 110), { start: { col: 3, row: 5 }, end: { col: 7, row: 10 } }],
    [sel(3, 90, 7, 110), { start: { col: 0, row: 0 }, end: { col: 7, row: 10 } }],
    [sel(3, 110, 7, 200), { start: { col: 3, row: 10 }, end: { col: 79, row: 23 } }],
    [sel(3, 90, 7, 200), { start: { col: 0, row: 0 }, end: { col: 79, row: 23 } }],
    [sel(3, 80, 7, 99), null],
    [sel(3, 124, 7, 130), null],
  ])("%j", (selection, expected) => {
    expect(toViewportSelection(selection, frame)).toEqual(expected);
  });

  it.each([
    [{ col: 5, row: 2 }, { col: 3, row: 4 }, [
      { col: 5, row: 2, cols: 75, rows: 1 },
      { col: 0, row: 3, cols: 80, rows: 1 },
      { col: 0, row: 4, cols: 4, rows: 1 },
    ]],
    [{ col: 5, row: 2 }, { col: 9, row: 2 }, [{ col: 5, row: 2, cols: 5, rows: 1 }]],
    [{ col: 5, row: 2 }, { col: 3, row: 2 }, []],
    [{ col: 5, row: 2 }, { col: 200, row: 2 }, [{ col: 5, row: 2, cols: 75, rows: 1 }]],
    [{ col: 0, row: 24 }, { col: 3, row: 30 }, []],
    [{ col: 78, row: 20 }, { col: 3, row: 40 }, [
      { col: 78, row: 20, cols: 2, rows: 1 },
      { col: 0, row: 21, cols: 80, rows: 2 },
      { col: 0, row: 23, cols: 80, rows: 1 },
    ]],
    [{ col: 0, row: 1 }, { col: 0, row: 2 }, [
      { col: 0, row: 1, cols: 80, rows: 1 },
      { col: 0, row: 2, cols: 1, rows: 1 },
    ]],
  ])("cell bands from %j to %j", (start, end, bands) => {
    expect(selectionBands({ start, end }, 80, 24)).toEqual(bands);
  });
});
