import { describe, expect, it } from "vitest";
import { keepIfUnchanged } from "../src/components/sameFields";

const pane = (over: Record<string, unknown> = {}) => ({ tabId: 1, x: 0, y: 0, w: 10, h: 5, title: "sh", ...over });

describe("keepIfUnchanged", () => {
  it.each([
    ["the same fields in new objects", [pane(), pane({ tabId: 2 })], [pane(), pane({ tabId: 2 })], true],
    ["no entries either time", [], [], true],
    ["a changed title", [pane()], [pane({ title: "vim" })], false],
    ["a field more", [pane()], [pane({ seedPath: "/tmp" })], false],
    ["a field less", [pane({ seedPath: "/tmp" })], [pane()], false],
    ["an entry more", [pane()], [pane(), pane({ tabId: 2 })], false],
    ["the entries in another order", [pane(), pane({ tabId: 2 })], [pane({ tabId: 2 }), pane()], false],
  ])("%s: kept %s", (_, current, next, kept) => {
    expect(keepIfUnchanged(current, next)).toBe(kept ? current : next);
  });
});
