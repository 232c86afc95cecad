import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { RenderFrame } from "../src/backend/wireTypes";
import { frameFromText } from "../src/backend/renderFrameText";
import { makeFrame } from "./support/frames";

// A frame as the backend writes it: the writer's own test holds it to this text byte for byte.
const sample = readFileSync(join(__dirname, "../../src/tab/tests/render_frame_sample.json"), "utf8");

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
const titled = { ...linked, title: ',"links":["x"],"link_spans":[]}' };
const { cells: _cells, ...withoutCells } = linked;
const empty = makeFrame({ cols: 3, rows: 1, cells: [] });

afterEach(() => vi.restoreAllMocks());

describe("frameFromText", () => {
  it.each([
    ["the backend's own sample", sample],
    ["a frame as the backend writes it", JSON.stringify(linked)],
    ["a cell with a grapheme cluster", JSON.stringify(clustered)],
    ["a title that holds the links' keys", JSON.stringify(titled)],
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

  it("takes the backend's own sample at intake without its cells", () => {
    const whole = JSON.parse(sample) as RenderFrame;
    const parse = vi.spyOn(JSON, "parse");
    const frame = frameFromText(sample);
    expect(parse.mock.calls.length).toBeGreaterThan(0);
    expect(parse.mock.calls.every(([arg]) => !(arg as string).includes('"ch":'))).toBe(true);
    expect(frame.cells).toEqual(whole.cells);
    expect(frame.links).toEqual(whole.links);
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

  // A spinner redrawn on a screen of 1,800 long distinct links: a frame whose
  // links are those of the last frame shares them without parsing them again.
  it("parses the links once while they stay the same", () => {
    const urls = Array.from({ length: 1800 }, (_, i) => `https://links.test/${i}/`.padEnd(2000, "x"));
    const spans = urls.map((_, i) => ({ row: Math.floor(i / 80), c0: i % 80, c1: i % 80, link: i }));
    const screen = (spinner: string, generation: number, links = urls) => {
      const frame = makeFrame({ cols: 80, rows: 24, text: ["x".repeat(80)], links, spans, generation });
      frame.cells[80 * 24 - 1] = { ch: spinner.codePointAt(0)!, fg: 1, bg: 2, flags: 0 };
      return JSON.stringify(frame);
    };
    const texts = [screen("|", 1), screen("/", 2), screen("-", 3, [...urls.slice(0, -1), "https://links.test/new"])];
    const parse = vi.spyOn(JSON, "parse");
    const first = frameFromText(texts[0]);
    expect(first.links).toEqual(urls);
    const atFirst = parse.mock.calls.length;
    const second = frameFromText(texts[1]);
    expect(parse.mock.calls.slice(atFirst).every(([arg]) => (arg as string).length < 1_000)).toBe(true);
    expect(second.links).toBe(first.links);
    expect(second.link_spans).toBe(first.link_spans);
    expect([second.generation, second.cells[80 * 24 - 1].ch]).toEqual([2, "/".codePointAt(0)]);
    parse.mockRestore();
    expect(frameFromText(texts[2])).toEqual(JSON.parse(texts[2]));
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

  it("fails as a parse of the whole text fails: at once for a broken head, tail or links, on reading for broken cells", () => {
    const text = JSON.stringify(linked);
    expect(() => frameFromText(text.slice(0, -1))).toThrow(SyntaxError);
    const brokenCells = text.replace('"fg":', '"fg":,');
    const frame = frameFromText(brokenCells);
    expect(frame.generation).toBe(12);
    expect(() => frame.cells).toThrow(SyntaxError);
    expect(() => frameFromText(text.replace('"c0":', '"c0":,'))).toThrow(SyntaxError);
  });
});
