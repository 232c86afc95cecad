import { afterEach, describe, expect, it, vi } from "vitest";
import type { RenderFrame } from "../src/backend/wireTypes";
import { frameFromText } from "../src/backend/renderFrameText";
import { makeFrame } from "./support/frames";

// JSON.stringify writes the keys in the frame's order and no white space, as the backend does.
const linked = makeFrame({
  tab_id: 7, cols: 4, rows: 2, text: ["ab中＿", "x"], generation: 12, title: 'say "hi" ],"cursor": [x]',
  cursor: { x: 1, y: 1, visible: true, style: 2, blinking: true }, viewport_top: 30, scrollback_total: 32,
  kitty_flags: 5, mouse_tracking: true, links: ["https://example.org/a]b"], spans: [{ row: 0, c0: 0, c1: 1, link: 0 }],
});
const clustered = makeFrame({ cols: 2, rows: 1 });
clustered.cells[0] = { ch: 0x65, fg: 1, bg: 2, flags: 0, text: "e\u0301" };
const bracketed = makeFrame({ cols: 2, rows: 1 });
bracketed.cells[1] = { ch: 0x5d, fg: 1, bg: 2, flags: 0, text: "]\u0301,\"cursor\":[" };
const { cells: _cells, ...withoutCells } = linked;
const empty = makeFrame({ cols: 3, rows: 1, cells: [] });

afterEach(() => vi.restoreAllMocks());

describe("frameFromText", () => {
  it.each([
    ["a frame as the backend writes it", JSON.stringify(linked)],
    ["a cell with a grapheme cluster", JSON.stringify(clustered)],
    ["a cell whose text holds brackets and the key after the cells", JSON.stringify(bracketed)],
    ["no cells", JSON.stringify(empty)],
    ["white space between the keys", JSON.stringify(linked, null, 1)],
    ["the keys in another order", JSON.stringify({ cells: linked.cells, ...withoutCells })],
    ["a frame without its cells", JSON.stringify(withoutCells)],
    ["a head that is not the frame's", JSON.stringify({ tab_id: 1 })],
  ])("gives what a parse of the whole text gives: %s", (_, text) => {
    const frame = frameFromText(text);
    expect(frame).toEqual(JSON.parse(text));
    expect(Object.keys(frame)).toEqual(Object.keys(JSON.parse(text)));
  });

  it("reads the cells only when they are first read, once", () => {
    const screen = { ...linked, cols: 80, rows: 24, cells: makeFrame({ cols: 80, rows: 24, text: ["$ ls"] }).cells };
    const text = JSON.stringify(screen);
    const parse = vi.spyOn(JSON, "parse");
    const frame = frameFromText(text);
    expect([frame.tab_id, frame.generation, frame.title, frame.cursor, frame.links]).toEqual(
      [7, 12, linked.title, linked.cursor, linked.links]);
    const intake = parse.mock.calls.length;
    expect(parse.mock.calls.every(([arg]) => (arg as string).length < text.length / 10)).toBe(true);
    expect(frame.cells).toEqual(screen.cells);
    expect(frame.cells).toBe(frame.cells);
    expect(parse.mock.calls.length).toBe(intake + 1);
  });

  it("keeps cells that are put in its place, and copies carry the cells", () => {
    const frame = frameFromText(JSON.stringify(linked));
    const copy: RenderFrame = { ...frame };
    expect(copy.cells).toEqual(linked.cells);
    const replaced = [{ ch: 1, fg: 2, bg: 3, flags: 4 }];
    const other = frameFromText(JSON.stringify(linked));
    other.cells = replaced;
    expect(other.cells).toBe(replaced);
  });

  it("fails as a parse of the whole text fails: at once for a broken head or tail, on reading for broken cells", () => {
    const text = JSON.stringify(linked);
    expect(() => frameFromText(text.slice(0, -1))).toThrow(SyntaxError);
    const brokenCells = text.replace('"fg":', '"fg":,');
    const frame = frameFromText(brokenCells);
    expect(frame.generation).toBe(12);
    expect(() => frame.cells).toThrow(SyntaxError);
  });
});
