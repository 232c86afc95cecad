import { describe, expect, it } from "vitest";
import { computeLayout, dividerDragRatio } from "../src/layout/geometry";
import { isSyntheticId, newPanelPaneId, newTabId } from "../src/layout/ids";
import {
  findLeaf, insertBeside, leaves, newLeaf, newSplit, removeLeaf, setRatio, terminalLeaves,
  type LayoutNode, type PaneOrigin,
} from "../src/layout/tree";
import { deleteWorkspace, getWorkspace, layoutVersion, setWorkspace, workspaceOfPane } from "../src/layout/workspaceRegistry";

const term: PaneOrigin = { kind: "terminal", title: "Terminal" };
const panel: PaneOrigin = { kind: "panel", title: "Files", panel: { kind: "files" } };
const ids = (n: LayoutNode) => leaves(n).map((l) => l.tabId);

function sample() {
  const l1 = newLeaf(1, term);
  const l2 = newLeaf(2, term);
  const l3 = newLeaf(3, panel);
  const inner = newSplit("v", l2, l3, 0.3);
  const root = newSplit("h", l1, inner, 0.6);
  return { l1, l2, l3, inner, root };
}

describe("layout tree", () => {
  it("lists leaves first child first and separates terminal leaves", () => {
    const { root } = sample();
    expect(ids(root)).toEqual([1, 2, 3]);
    expect(terminalLeaves(root).map((l) => l.tabId)).toEqual([1, 2]);
    expect(findLeaf(root, 3)?.origin.kind).toBe("panel");
    expect(findLeaf(root, 9)).toBeNull();
  });

  it("gives node ids as n followed by a growing number", () => {
    const a = newLeaf(1, term);
    const b = newLeaf(2, term);
    expect(a.id).toMatch(/^n\d+$/);
    expect(Number(b.id.slice(1))).toBe(Number(a.id.slice(1)) + 1);
  });

  it("returns the identical root when inserting beside a missing pane", () => {
    const { root } = sample();
    expect(insertBeside(root, 42, newLeaf(9, term), "h", false)).toBe(root);
  });

  it.each([
    [false, 0.3, [2, 9], 0.3],
    [true, 0.3, [9, 2], 0.7],
  ])("inserts with placeFirst %s", (placeFirst, ratio, order, stored) => {
    const { root, l1 } = sample();
    const added = newLeaf(9, term);
    const next = insertBeside(root, 2, added, "v", placeFirst, ratio);
    expect(next).not.toBe(root);
    const split = (next as any).b.a;
    expect(split.kind).toBe("split");
    expect(ids(split)).toEqual(order);
    expect(split.ratio).toBeCloseTo(stored);
    expect((next as any).a).toBe(l1); // untouched subtree keeps identity
    expect((next as any).id).toBe(root.id);
  });

  it("undoes an insertion by removing the inserted leaf", () => {
    const { root, l1, inner } = sample();
    const next = insertBeside(root, 1, newLeaf(9, term), "h", true);
    const back = removeLeaf(next, 9)!;
    expect(back.kind).toBe("split");
    expect((back as any).a).toBe(l1);
    expect((back as any).b).toBe(inner);
    expect(ids(back)).toEqual(ids(root));
  });

  it("lets the sibling take a removed split's place with its own id and ratio", () => {
    const { root, inner } = sample();
    expect(removeLeaf(root, 1)).toBe(inner);
    expect(removeLeaf(root, 42)).toBe(root);
    expect(removeLeaf(newLeaf(5, term), 5)).toBeNull();
  });

  it.each([
    [0, 0.05],
    [1, 0.95],
    [-3, 0.05],
    [0.42, 0.42],
  ])("clamps setRatio(%s) to %s and shares the untouched children", (r, stored) => {
    const { root, inner, l1 } = sample();
    const next = setRatio(root, inner.id, r) as any;
    expect(next.b.ratio).toBe(stored);
    expect(next.a).toBe(l1);
    expect(next.b.a).toBe(inner.a);
    expect(root.kind === "split" && root.ratio).toBe(0.6);
  });
});

describe("computeLayout", () => {
  it("splits 100x50 horizontally into 47 and 47 with the divider at 47", () => {
    const root = newSplit("h", newLeaf(1, term), newLeaf(2, term));
    const geo = computeLayout(root, 0, 0, 100, 50);
    expect(geo.panes).toEqual([
      { tabId: 1, x: 0, y: 0, w: 47, h: 50 },
      { tabId: 2, x: 53, y: 0, w: 47, h: 50 },
    ]);
    expect(geo.dividers).toEqual([{ splitId: root.id, dir: "h", x: 47, y: 0, w: 6, h: 50 }]);
    expect(geo.splitBoxes.get(root.id)).toEqual({ x: 0, y: 0, w: 100, h: 50 });
  });

  it("stacks vertically and orders a split's divider after its first child's", () => {
    const top = newSplit("h", newLeaf(1, term), newLeaf(2, term));
    const root = newSplit("v", top, newLeaf(3, term), 0.5);
    const geo = computeLayout(root, 10, 20, 200, 106);
    expect(geo.panes.map((p) => p.tabId)).toEqual([1, 2, 3]);
    expect(geo.dividers.map((d) => d.splitId)).toEqual([top.id, root.id]);
    expect(geo.dividers[1]).toEqual({ splitId: root.id, dir: "v", x: 10, y: 70, w: 200, h: 6 });
    expect(geo.panes[2]).toEqual({ tabId: 3, x: 10, y: 76, w: 200, h: 50 });
  });

  it("reports a pane narrower than a pixel as 1 px wide", () => {
    const root = newSplit("h", newLeaf(1, term), newLeaf(2, term), 0.05);
    const geo = computeLayout(root, 0, 0, 7, 10);
    expect(geo.panes[0].w).toBe(1);
    expect(geo.panes[1].w).toBe(1);
  });

  it("turns a divider drag into a ratio over the box minus the divider", () => {
    expect(dividerDragRatio({ x: 10, y: 0, w: 106, h: 50 }, "h", 60)).toBeCloseTo(0.5);
    expect(dividerDragRatio({ x: 0, y: 0, w: 3, h: 3 }, "v", 1)).toBe(1);
  });
});

describe("ids and registry", () => {
  it("draws workspace tab and panel pane ids from one descending counter", () => {
    const tab = newTabId();
    const pane = newPanelPaneId();
    // nothing in this file drew a synthetic id before
    expect([tab, pane]).toEqual([-1, -2]);
    expect(isSyntheticId(tab)).toBe(true);
    expect(isSyntheticId(0)).toBe(false);
  });

  it("indexes panes by tab and bumps the version on every change", () => {
    const { root } = sample();
    const v0 = layoutVersion.value;
    setWorkspace(-100, { root, focusedTabId: 1 });
    expect(workspaceOfPane(2)).toBe(-100);
    setWorkspace(-100, { root: removeLeaf(root, 2)!, focusedTabId: 1 });
    expect(workspaceOfPane(2)).toBeUndefined();
    expect(workspaceOfPane(3)).toBe(-100);
    deleteWorkspace(-100);
    expect(getWorkspace(-100)).toBeUndefined();
    expect(workspaceOfPane(1)).toBeUndefined();
    expect(layoutVersion.value).toBe(v0 + 3);
  });
});
