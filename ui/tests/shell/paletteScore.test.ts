import { describe, expect, it } from "vitest";
import type { PaletteCommand } from "../../src/palette/paletteCommand";
import { commandScore, fuzzyScore, stepSelection, visibleRows } from "../../src/palette/paletteScore";

const cmd = (title: string, extra: Partial<PaletteCommand> = {}): PaletteCommand => ({ id: title, title, ...extra });

describe("fuzzyScore", () => {
  it.each([
    ["", "anything", 0],
    ["spr", "Split Right", 14],
    ["nt", "New Terminal Tab", 10],
    ["split", "Split Down", 21],
    ["SPLIT", "split right", 21],
    ["x", "Split Right", -1],
    ["tr", "Split Right", 6],
    ["tx", "Split Right", -1],
    ["ab", "a-b", 10],
    ["ab", "a/b", 10],
    ["ab", "a_b", 10],
    ["ab", "a.b", 10],
    ["ab", "a:b", 10],
    ["ab", "a b", 10],
    ["ab", "ab", 9],
    ["ab", "axb", 6],
    // Greedy: the first "a" is taken although a later one would start a word.
    ["ab", "xa ab", 2],
  ])("%j in %j scores %i", (query, text, score) => {
    expect(fuzzyScore(query, text)).toBe(score);
  });
});

describe("commandScore", () => {
  it.each([
    ["", cmd("Split Right"), 0],
    ["spr", cmd("Split Right"), 28],
    ["split", cmd("Split Down"), 42],
    ["sftp", cmd("Open File Browser", { keywords: "sftp folder directory explorer" }), 17],
    ["beside", cmd("Split Right", { subtitle: "New terminal beside the focused pane" }), 25],
    ["zzz", cmd("Split Right", { subtitle: "beside", keywords: "pane" }), -1],
    // Greedy matching scatters the title's match (2, doubled 4): the keyword's 9 wins.
    ["pa", cmd("Open Panel", { keywords: "pa" }), 9],
    ["op", cmd("Open Panel", { keywords: "op" }), 18],
  ])("%j against %j scores %i", (query, command, score) => {
    expect(commandScore(query, command)).toBe(score);
  });
});

describe("visible rows", () => {
  const commands = [
    cmd("Close Tab", { section: "Tab" }),
    cmd("New Terminal Tab", { section: "Create" }),
    cmd("Split Right", { section: "Layout" }),
    cmd("Split Down", { section: "Layout" }),
    cmd("Mystery", { section: "Zeta" }),
    cmd("Other Thing", { section: "Alpha" }),
    cmd("Loose"),
    cmd("Go Home", { section: "Navigate" }),
  ];
  const shape = (rows: ReturnType<typeof visibleRows>) =>
    rows.map((r) => (r.kind === "header" ? `# ${r.section}` : `${r.index} ${r.command.title}`));

  it("groups under headers in the section order while the query is empty, unknown sections last by name", () => {
    expect(shape(visibleRows(commands, "  "))).toEqual([
      "# Create", "0 New Terminal Tab",
      "# Layout", "1 Split Right", "2 Split Down",
      "# Navigate", "3 Go Home",
      "# Tab", "4 Close Tab",
      "# Alpha", "5 Other Thing",
      "# Other", "6 Loose",
      "# Zeta", "7 Mystery",
    ]);
  });

  it("sorts by score, ties by title, without headers once a query is typed", () => {
    expect(shape(visibleRows(commands, " split "))).toEqual(["0 Split Down", "1 Split Right"]);
  });

  it("lists commands without sections as they come", () => {
    expect(shape(visibleRows([cmd("b"), cmd("a")], ""))).toEqual(["0 b", "1 a"]);
  });

  it.each([
    [0, -1, 5, 4],
    [4, 1, 5, 0],
    [2, 1, 5, 3],
    [0, 1, 0, 0],
  ])("from %i by %i among %i selects %i", (index, step, count, expected) => {
    expect(stepSelection(index, step, count)).toBe(expected);
  });
});
