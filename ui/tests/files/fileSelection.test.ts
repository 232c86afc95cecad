import { describe, expect, it } from "vitest";
import { pressRow, subjectsOf, type FileSelection } from "../../src/files/fileSelection";

const visible = ["/a", "/b", "/c", "/d"];
const none = { shiftKey: false, ctrlKey: false, metaKey: false };
const shift = { ...none, shiftKey: true };
const ctrl = { ...none, ctrlKey: true };
const sel = (paths: string[], anchor: string | null): FileSelection => ({ selected: new Set(paths), anchor });

describe("pressing a row", () => {
  it.each([
    ["plain press selects the row alone", sel(["/a"], "/a"), "/c", none, ["/c"], "/c"],
    ["plain press on a selected row keeps a multi-selection for dragging", sel(["/a", "/b"], "/a"), "/b", none, ["/a", "/b"], "/a"],
    ["shift selects from the anchor, anchor kept", sel(["/b"], "/b"), "/d", shift, ["/b", "/c", "/d"], "/b"],
    ["shift upwards", sel(["/c"], "/c"), "/a", shift, ["/a", "/b", "/c"], "/c"],
    ["shift with a hidden anchor selects an unselected row alone", sel(["/x"], "/x"), "/b", shift, ["/b"], "/b"],
    ["shift with a hidden anchor leaves a selected row's selection", sel(["/b", "/c"], "/x"), "/b", shift, ["/b", "/c"], "/x"],
    ["ctrl adds and moves the anchor", sel(["/a"], "/a"), "/c", ctrl, ["/a", "/c"], "/c"],
    ["ctrl on the only selected row empties the selection", sel(["/a"], "/a"), "/a", ctrl, [], "/a"],
  ])("%s", (_name, before, row, mods, selected, anchor) => {
    const after = pressRow(before, visible, row, mods);
    expect([...after.selected].sort()).toEqual(selected);
    expect(after.anchor).toBe(anchor);
  });

  it("acts on the selection in list order only when the row is part of several", () => {
    const rows = visible.map((path) => ({ path }));
    expect(subjectsOf(rows, sel(["/d", "/a"], "/a"), rows[0])).toEqual([{ path: "/a" }, { path: "/d" }]);
    expect(subjectsOf(rows, sel(["/d", "/a"], "/a"), rows[1])).toEqual([{ path: "/b" }]);
    expect(subjectsOf(rows, sel(["/a"], "/a"), rows[0])).toEqual([{ path: "/a" }]);
  });
});
