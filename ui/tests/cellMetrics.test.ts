import { describe, expect, it } from "vitest";
import { measureCellMetrics, type TextMeasurer } from "../src/terminal/cellMetrics";
import { cssRgb, hexRgb, parseHexColor, unpackRgb } from "../src/terminal/colors";
import { atlasStyle, fontStyleWords } from "../src/terminal/flags";

function measurer(width: number, ascent: number | undefined): TextMeasurer & { fonts: string[] } {
  const fonts: string[] = [];
  return {
    fonts,
    set font(value: string) {
      fonts.push(value);
    },
    get font() {
      return fonts[fonts.length - 1] ?? "";
    },
    textBaseline: "top",
    measureText: () => ({ width, actualBoundingBoxAscent: ascent }),
  };
}

describe("measureCellMetrics", () => {
  it.each([
    // size, line height, "M" width, ascent, ratio → width, height, baseline
    [14, 1.2, 8.4, 10, 1, { cellWidth: 8, cellHeight: 17, baseline: 14 }],
    [14, 1.2, 8.4, 10, 2, { cellWidth: 16, cellHeight: 34, baseline: 28 }],
    [14, 1.2, 8.4, 10, 1.5, { cellWidth: 12, cellHeight: 26, baseline: 21 }],
    // no ascent reported: 0.8 × font size = 8, baseline round((15 + 8) / 2) = 12
    [10, 1.5, 6, 0, 1, { cellWidth: 6, cellHeight: 15, baseline: 12 }],
    [10, 1.5, 6, undefined, 1, { cellWidth: 6, cellHeight: 15, baseline: 12 }],
    // degenerate fonts still give a cell of at least one pixel
    [0.2, 1, 0.1, 0, 1, { cellWidth: 1, cellHeight: 1, baseline: 1 }],
  ])("font %d × %d, M %d wide, ascent %j at ratio %d", (size, lh, w, ascent, ratio, expected) => {
    const m = measurer(w, ascent);
    const cell = measureCellMetrics({ font_family: "Mono", font_size: size, line_height: lh }, ratio, m);
    expect(cell).toEqual({ ...expected, dpr: ratio });
    expect(m.fonts).toEqual([`${size}px Mono`]);
    expect(m.textBaseline).toBe("alphabetic");
  });
});

describe("colours", () => {
  it.each([
    ["#abc", [0xaa, 0xbb, 0xcc]],
    ["  #112233 ", [0x11, 0x22, 0x33]],
    ["FF8000", [255, 128, 0]],
  ])("theme colour %j", (text, rgb) => {
    expect(parseHexColor(text)).toEqual([...rgb.map((c) => c / 255), 1]);
  });

  it("unpacks, writes as CSS and as hex", () => {
    expect(unpackRgb(0xff8000)).toEqual([1, 128 / 255, 0, 1]);
    expect(cssRgb(0x0a0b0c)).toBe("rgb(10,11,12)");
    expect(hexRgb(0x00ab0c)).toBe("#00ab0c");
  });
});

describe("glyph faces", () => {
  it.each([
    [0, 0, ""],
    [1, 1, "bold "],
    [2, 2, "italic "],
    [3, 3, "italic bold "],
    [4 | 16 | 32 | 64, 0, ""],
  ])("flags %d give style %d (%j)", (flags, style, words) => {
    expect(atlasStyle(flags)).toBe(style);
    expect(fontStyleWords(style)).toBe(words);
  });
});
