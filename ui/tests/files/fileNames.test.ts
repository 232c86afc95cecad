import { describe, expect, it } from "vitest";
import { deleteMessage, deleteTitle } from "../../src/files/deleteConfirmation";
import { entryNameProblem } from "../../src/files/entryNames";
import { isWithin, joinPath, parentDir, pathCrumbs } from "../../src/files/localPaths";
import { shellQuote, typingProblem } from "../../src/files/terminalPaths";

describe("destination names", () => {
  it.each([
    ["notes.txt", null],
    ["a\\b", null],
    [" spaced ", null],
    ["", "“” is not a usable file name"],
    [".", "“.” is not a usable file name"],
    ["..", "“..” is not a usable file name"],
    ["../etc", "A file name cannot contain “/”: ../etc"],
    ["a/b", "A file name cannot contain “/”: a/b"],
    ["a\0b", "A file name cannot contain a NUL character"],
  ])("%j → %j", (name, problem) => {
    expect(entryNameProblem(name)).toBe(problem);
  });
});

describe("local paths", () => {
  it.each([
    ["/home/ann/file", "/home/ann"],
    ["/home/ann/dir/", "/home/ann"],
    ["/top", "/"],
    ["/", "/"],
    ["/a\\b/c", "/a\\b"],
  ])("parentDir(%j) = %j", (path, parent) => expect(parentDir(path)).toBe(parent));

  it("joins with one slash and splits crumbs at slashes only", () => {
    expect(joinPath("/", "x")).toBe("/x");
    expect(joinPath("/a", "x")).toBe("/a/x");
    expect(pathCrumbs("/")).toEqual([{ label: "/", path: "/" }]);
    expect(pathCrumbs("/a\\b//c")).toEqual([
      { label: "/", path: "/" }, { label: "a\\b", path: "/a\\b" }, { label: "c", path: "/a\\b/c" },
    ]);
  });

  it.each([
    ["/a/b", "/a", true],
    ["/a", "/a", true],
    ["/ab", "/a", false],
    ["/a", "/a/b", false],
  ])("isWithin(%j, %j) = %j", (path, folder, inside) => expect(isWithin(path, folder)).toBe(inside));
});

describe("typing paths into a terminal", () => {
  it.each([
    ["/tmp/it's here", "'/tmp/it'\\''s here'"],
    ["/plain", "'/plain'"],
    ["/a\\b", "'/a'\\\\'b'"],
    ["", "''"],
  ])("quotes %j as %j", (path, quoted) => expect(shellQuote(path)).toBe(quoted));

  it.each([
    ["/tmp/ok name", false],
    ["/tmp/\u0015touch pwned\r", true],
    ["/tmp/tab\there", true],
    ["/tmp/del\u007f", true],
    ["/tmp/c1\u009b31m", true],
    ["/tmp/é€", false],
  ])("refuses control characters in %j: %j", (path, refused) => {
    expect(typingProblem(["/ok", path]) !== null).toBe(refused);
  });
});

describe("delete confirmation", () => {
  const items = (n: number) => Array.from({ length: n }, (_, i) => ({ name: `f${i}`, isDir: i === 0 }));
  it("names one entry by kind", () => {
    expect(deleteTitle([{ name: "d", isDir: true }])).toBe("Delete folder?");
    expect(deleteTitle([{ name: "f", isDir: false }])).toBe("Delete file?");
    expect(deleteMessage([{ name: "f", isDir: false }], "from disk")).toBe("Permanently delete “f” from disk?");
  });
  it("lists 8 names and the rest as a count", () => {
    expect(deleteTitle(items(10))).toBe("Delete 10 items?");
    expect(deleteMessage(items(10), "from disk").split("\n")).toEqual([
      "Permanently delete these 10 items from disk?",
      "• f0/", "• f1", "• f2", "• f3", "• f4", "• f5", "• f6", "• f7",
      "…and 2 more",
    ]);
  });
});
