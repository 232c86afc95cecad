import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell } from "./support/fakeShell";
import { makeFrame } from "./support/frames";

type Links = typeof import("../src/terminal/links");
let links: Links;
let fake: FakeShell;

beforeEach(async () => {
  vi.resetModules();
  fake = new FakeShell();
  (await import("../src/shell")).setShell(fake.asShell());
  links = await import("../src/terminal/links");
});

describe("URL trimming", () => {
  it.each([
    ["https://en.wikipedia.org/wiki/Foo_(bar).", "https://en.wikipedia.org/wiki/Foo_(bar)"],
    ["https://example.com/a)", "https://example.com/a"],
    ['https://example.com/x,"', "https://example.com/x"],
    ["https://example.com/]]", "https://example.com/"],
    ["https://example.com/{a}?!", "https://example.com/{a}"],
    ["https://example.com/ok", "https://example.com/ok"],
  ])("%s → %s", (match, trimmed) => {
    expect(links.trimUrlTail(match)).toBe(trimmed);
  });
});

describe("URLs in the text", () => {
  const url = (frame: ReturnType<typeof makeFrame>, col: number, row: number) => links.linkAt(frame, col, row);

  it.each([
    ["see (https://a.io/x) now", 6, "https://a.io/x"],
    ["at https://a.io/p_(q). end", 5, "https://a.io/p_(q)"],
    ['"https://a.io/x," said', 3, "https://a.io/x"],
    ["HTTPS://A.IO", 0, "HTTPS://A.IO"],
    ["x http://h/ y", 10, "http://h/"],
  ])("%j at column %d is %s", (text, col, expected) => {
    const hit = url(makeFrame({ cols: 30, text: [text] }), col, 0);
    expect(hit?.url).toBe(expected);
    expect(hit?.source).toBe("regex");
  });

  it.each([
    ["https:// nothing", 2],
    ["https://. a", 3],
    ["ftp://host/x", 3],
    ["plain words", 1],
  ])("%j has no link at column %d", (text, col) => {
    expect(url(makeFrame({ cols: 30, text: [text] }), col, 0)).toBeNull();
  });

  it("finds a URL that fills three rows from any of its cells", () => {
    const text = ["https://ex", "ample.com/", "abcdefghij", "tail"];
    const frame = makeFrame({ cols: 10, text });
    for (const [col, row] of [[0, 0], [4, 1], [9, 2]]) {
      const hit = url(frame, col, row)!;
      expect(hit.url).toBe("https://example.com/abcdefghijtail");
      expect(hit.spans).toEqual([
        { viewportRow: 0, c0: 0, c1: 9 },
        { viewportRow: 1, c0: 0, c1: 9 },
        { viewportRow: 2, c0: 0, c1: 9 },
        { viewportRow: 3, c0: 0, c1: 3 },
      ]);
    }
  });

  it("does not join a row whose last column is empty", () => {
    const frame = makeFrame({ cols: 12, text: ["https://a.b/", "c/d"] });
    // The first row is full: wraps. Make it not full to check the other case.
    const short = makeFrame({ cols: 14, text: ["https://a.b/", "c/d"] });
    expect(url(frame, 3, 0)?.url).toBe("https://a.b/c/d");
    expect(url(short, 3, 0)?.url).toBe("https://a.b/");
    expect(url(short, 1, 1)).toBeNull();
  });

  it("joins at most four rows above and below", () => {
    const rows = Array.from({ length: 10 }, (_, i) => (i === 0 ? "https://xx" : "abcdefghij"));
    const frame = makeFrame({ cols: 10, text: rows });
    expect(url(frame, 0, 4)?.spans.map((s) => s.viewportRow)).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8]);
    // From row 9 the rows above reach only to row 5, which holds no scheme.
    expect(url(frame, 0, 9)).toBeNull();
  });

  it("takes the character left of a spacer cell and widens the span over a wide end", () => {
    const frame = makeFrame({ cols: 20, text: ["https://a.io/中＿ x"] });
    const hit = url(frame, 14, 0)!;
    expect(hit.url).toBe("https://a.io/中");
    expect(hit.spans).toEqual([{ viewportRow: 0, c0: 0, c1: 14 }]);
  });

  it("answers nothing outside the grid", () => {
    const frame = makeFrame({ cols: 10, text: ["https://a.io"] });
    expect(url(frame, -1, 0)).toBeNull();
    expect(url(frame, 10, 0)).toBeNull();
    expect(url(frame, 0, 1)).toBeNull();
  });
});

describe("OSC 8 links", () => {
  it("covers all spans of the link, widened over double-width ends", () => {
    const frame = makeFrame({
      cols: 10,
      text: ["click 中＿ me", "here too"],
      links: ["file:///etc/hosts", "https://other"],
      spans: [
        { row: 0, c0: 0, c1: 6, link: 0 },
        { row: 1, c0: 0, c1: 3, link: 0 },
        { row: 1, c0: 5, c1: 7, link: 1 },
      ],
    });
    expect(links.linkAt(frame, 2, 1)).toEqual({
      url: "file:///etc/hosts",
      source: "osc8",
      spans: [
        { viewportRow: 0, c0: 0, c1: 7 },
        { viewportRow: 1, c0: 0, c1: 3 },
      ],
    });
    expect(links.linkAt(frame, 6, 1)?.url).toBe("https://other");
  });

  it("gives no link for a span pointing past the links", () => {
    const frame = makeFrame({ cols: 10, text: ["abc"], spans: [{ row: 0, c0: 0, c1: 2, link: 3 }] });
    expect(links.linkAt(frame, 1, 0)).toBeNull();
  });
});

describe("hover", () => {
  const frameWith = (generation: number, text: string[]) => makeFrame({ cols: 30, text, generation });

  it("changes only when another link is hovered, and follows new frames", () => {
    const first = frameWith(1, ["go https://a.io now"]);
    expect(links.updateLinkHover(first, 0, 0)).toBe(false);
    expect(links.updateLinkHover(first, 4, 0)).toBe(true);
    expect(links.linkCursor()).toBe("pointer");
    expect(links.updateLinkHover(first, 8, 0)).toBe(false);
    // Same generation: nothing to recompute.
    expect(links.refreshLinkHover(first)).toBe(false);
    const moved = frameWith(2, ["nothing here at all"]);
    expect(links.refreshLinkHover(moved)).toBe(true);
    expect(links.linkCursor()).toBe("");
    expect(links.refreshLinkHover({ ...moved, tab_id: 9, generation: 3 })).toBe(false);
  });

  it("underlines the hovered link's present cells in a copy", () => {
    const frame = frameWith(5, ["go https://a.io now"]);
    links.updateLinkHover(frame, 5, 0);
    const drawn = links.underlineHoveredLink(frame);
    const underlined = drawn.cells.map((c, i) => (c.flags & 4 ? i : -1)).filter((i) => i >= 0);
    expect(underlined).toEqual([3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14]);
    expect(frame.cells.some((c) => c.flags & 4)).toBe(false);
    expect(links.underlineHoveredLink({ ...frame, generation: 6 })).not.toBe(drawn);
    expect(links.clearLinkHover()).toBe(true);
    expect(links.clearLinkHover()).toBe(false);
  });
});

describe("opening", () => {
  it.each([
    ["https://a.io", "regex", true, true],
    ["HTTP://a.io", "regex", false, true],
    ["mailto:me@a.io", "osc8", false, true],
    ["file:///etc/hosts", "osc8", true, true],
    ["file:///etc/hosts", "osc8", false, false],
    ["file:///etc/hosts", "regex", true, false],
    ["javascript:alert(1)", "osc8", true, false],
    ["ssh://host", "osc8", true, false],
  ] as const)("%s from %s (local pane %s): opened %s", async (url, source, local, opened) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await links.openLink(url, source, local);
    expect(fake.callsOf("local_open").map((c) => c.args)).toEqual(opened ? [{ path: url }] : []);
    expect(warn).toHaveBeenCalledTimes(opened ? 0 : 1);
    if (!opened) expect(warn).toHaveBeenCalledWith("refusing to open link with disallowed scheme:", url);
  });

  it("logs a failed open", async () => {
    fake.fail("local_open", "no opener");
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await links.openLink("https://a.io", "regex", true);
    expect(error).toHaveBeenCalledWith("failed to open link:", expect.anything());
  });
});
