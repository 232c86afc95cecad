import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, flush } from "../support/fakeShell";
import { SqliteBridge, TEST_DB_URL } from "../support/sqliteBridge";
import { importTabStore, type TabStore } from "../support/tabStore";

type Saved = typeof import("../../src/stores/savedWorkspaces");
type Opener = typeof import("../../src/app/openSavedWorkspace");
type Check = typeof import("../../src/app/savedLayoutCheck");
type Store = TabStore;
type Tree = typeof import("../../src/layout/tree");
type Registry = typeof import("../../src/layout/workspaceRegistry");

let saved: Saved;
let opener: Opener;
let check: Check;
let store: Store;
let tree: Tree;
let registry: Registry;
let toasts: typeof import("../../src/stores/toasts");
let fake: FakeShell;
let bridge: SqliteBridge;
let nextId: number;
let cwds: Record<number, string | null>;

beforeEach(async () => {
  vi.resetModules();
  nextId = 100;
  cwds = {};
  bridge = await SqliteBridge.open();
  fake = new FakeShell();
  fake.sql = bridge.asSql();
  fake.reply("get_db_url", TEST_DB_URL);
  fake.on("spawn_tab", () => ++nextId);
  fake.on("terminal_cwd", (args) => {
    const cwd = cwds[args.tabId as number];
    if (cwd === undefined) throw "no such tab";
    return cwd;
  });
  (await import("../../src/shell")).setShell(fake.asShell());
  await (await import("../../src/data/db")).openDb();
  saved = await import("../../src/stores/savedWorkspaces");
  opener = await import("../../src/app/openSavedWorkspace");
  check = await import("../../src/app/savedLayoutCheck");
  store = await importTabStore();
  tree = await import("../../src/layout/tree");
  registry = await import("../../src/layout/workspaceRegistry");
  toasts = await import("../../src/stores/toasts");
});

function insertTree(label: string, treeJson: string): number {
  bridge.rows(
    "INSERT INTO saved_workspaces (label, tree_json, created_at, updated_at) VALUES ($1, $2, $3, $3) RETURNING id",
    [label, treeJson, "2026-01-01T00:00:00.000Z"],
  );
  return Number(bridge.rows<{ id: number }>("SELECT max(id) AS id FROM saved_workspaces")[0].id);
}

const leaf = (cwd?: string) => ({ kind: "leaf", origin: { kind: "terminal", title: "Terminal" }, ...(cwd ? { cwd } : {}) });
const split = (ratio: unknown, a: unknown, b: unknown, dir: unknown = "h") => ({ kind: "split", dir, ratio, a, b });

describe("saving", () => {
  it("stores an id-free tree with each shell's folder, panels reduced, and lists labels case-insensitively", async () => {
    const tab = await store.openTerminalTab(80, 24, 8, 16);
    const first = tree.findLeaf(registry.getWorkspace(tab)!.root, 101)!;
    const second = tree.newLeaf(102, { kind: "terminal", title: "Terminal" });
    const panel = store.newPanelLeaf({ kind: "files", seedHostId: 3, seedPath: "/srv", seedTargetTabId: 101 });
    registry.setWorkspace(tab, { root: tree.newSplit("h", first, tree.newSplit("v", second, panel, 0.3), 0.6), focusedTabId: 101 });
    cwds = { 101: "/home/me/a", 102: null };
    await saved.saveWorkspace(tab, "beta");
    await saved.saveWorkspace(tab, "alpha");
    await saved.saveWorkspace(tab, "Beta");
    const rows = await saved.listSavedWorkspaces();
    expect(rows.map((r) => r.label)).toEqual(["alpha", "beta", "Beta"]);
    expect(rows[0].created_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(rows[0].updated_at).toBe(rows[0].created_at);
    const stored = JSON.parse(bridge.rows<{ tree_json: string }>("SELECT tree_json FROM saved_workspaces LIMIT 1")[0].tree_json);
    expect(stored).toEqual({
      v: 1,
      root: split(0.6, { kind: "leaf", origin: { kind: "terminal", title: "Terminal" }, cwd: "/home/me/a" },
        split(0.3, leaf(), { kind: "leaf", origin: { kind: "panel", title: "Files", panel: { kind: "files", seedHostId: 3, seedPath: "/srv" } } }, "v")),
    });
    await saved.deleteSavedWorkspace(rows[1].id);
    expect((await saved.listSavedWorkspaces()).map((r) => r.label)).toEqual(["alpha", "Beta"]);
  });
});

describe("loading", () => {
  it.each([
    ['{"v": 2, "root": {}}'],
    ['{"v": "1", "root": {}}'],
    ['{"v": 1}'],
    ["not json"],
    ["null"],
  ])("reads %j as missing", async (json) => {
    expect(await saved.loadSavedWorkspace(insertTree("x", json))).toBeNull();
  });

  it("reads a missing row as missing", async () => {
    expect(await saved.loadSavedWorkspace(42)).toBeNull();
  });
});

describe("checking a saved tree", () => {
  const panelLeaf = (panel: unknown) => ({ kind: "leaf", origin: { kind: "panel", title: "Files", panel } });
  it.each([
    ["a local leaf", leaf("/tmp"), true],
    ["a split", split(0.5, leaf(), leaf(), "v"), true],
    ["an SSH leaf", { kind: "leaf", origin: { kind: "ssh", title: "box", hostId: 4, hostLabel: "box" } }, true],
    ["a panel", panelLeaf({ kind: "git", seedPath: "/src" }), true],
    ["ratio 0", split(0, leaf(), leaf()), false],
    ["ratio 1", split(1, leaf(), leaf()), false],
    ["ratio 1.5", split(1.5, leaf(), leaf()), false],
    ["ratio as text", split("0.5", leaf(), leaf()), false],
    ["an unknown direction", split(0.5, leaf(), leaf(), "d"), false],
    ["a bad child", split(0.5, leaf(), { kind: "leaf" }), false],
    ["an unknown kind", { kind: "window" }, false],
    ["an unknown origin", { kind: "leaf", origin: { kind: "script", title: "x" } }, false],
    ["a cwd that is no text", { ...leaf(), cwd: ["rm", "-rf"] }, false],
    ["a fractional host id", { kind: "leaf", origin: { kind: "ssh", title: "box", hostId: 1.5 } }, false],
    ["a host id as text", { kind: "leaf", origin: { kind: "ssh", title: "box", hostId: "1; DROP TABLE" } }, false],
    ["an unknown panel", panelLeaf({ kind: "shell" }), false],
    ["a panel without descriptor", { kind: "leaf", origin: { kind: "panel", title: "Files" } }, false],
    ["a title that is no text", { kind: "leaf", origin: { kind: "terminal", title: 3 } }, false],
  ])("%s: %s", (_what, node, valid) => {
    expect(check.isValidSavedNode(node)).toBe(valid);
  });

  it("refuses a tree nested deeper than any window holds", () => {
    let node: unknown = leaf();
    for (let i = 0; i < 100; i++) node = split(0.5, node, leaf());
    expect(check.isValidSavedNode(node)).toBe(false);
  });
});

describe("reopening", () => {
  it("starts each shell in its folder through spawn_tab only, depth first, and titles the tab", async () => {
    const id = insertTree("dev", JSON.stringify({
      v: 1,
      root: split(0.7, leaf("/srv/one"), split(0.4, leaf(), { kind: "leaf", origin: { kind: "panel", title: "Git", panel: { kind: "git" } } }, "v")),
    }));
    const tab = await opener.openSavedWorkspace(id);
    expect(fake.callsOf("spawn_tab").map((c) => (c.args.args as { cwd?: string }).cwd)).toEqual(["/srv/one", undefined]);
    expect(fake.callsOf("write_input")).toEqual([]);
    expect(fake.callsOf("write_paste")).toEqual([]);
    expect(store.tabStoreView.active.value).toMatchObject({ id: tab, title: "dev" });
    const ws = registry.getWorkspace(tab!)!;
    expect(ws.focusedTabId).toBe(101);
    const root = ws.root as import("../../src/layout/tree").LayoutSplit;
    expect([root.dir, root.ratio, (root.b as import("../../src/layout/tree").LayoutSplit).ratio]).toEqual(["h", 0.7, 0.4]);
  });

  it.each([
    ["a bad ratio", JSON.stringify({ v: 1, root: split(1.2, leaf("/a"), leaf("/b")) })],
    ["another version", JSON.stringify({ v: 3, root: leaf() })],
  ])("shows the load toast and opens nothing for %s", async (_what, json) => {
    const before = store.tabStoreView.tabs.value.length;
    expect(await opener.openSavedWorkspace(insertTree("bad", json))).toBeNull();
    expect(fake.callsOf("spawn_tab")).toEqual([]);
    expect(store.tabStoreView.tabs.value).toHaveLength(before);
    expect(toasts.toastQueue.value.map((t) => [t.kind, t.title, t.detail])).toEqual([
      ["error", "Could not load workspace", "The saved layout is missing or unreadable."],
    ]);
  });

  it("closes what it opened when a step fails", async () => {
    let spawned = 0;
    fake.on("spawn_tab", () => {
      spawned += 1;
      if (spawned === 2) throw "no more ptys";
      return ++nextId;
    });
    const id = insertTree("two", JSON.stringify({ v: 1, root: split(0.5, leaf("/a"), leaf("/b")) }));
    expect(await opener.openSavedWorkspace(id)).toBeNull();
    await flush();
    expect(fake.callsOf("close_tab").map((c) => c.args.tabId)).toEqual([101]);
    expect(store.tabStoreView.terminals.value).toEqual([]);
    expect(toasts.toastQueue.value.map((t) => [t.title, t.detail])).toEqual([["Could not open workspace", "no more ptys"]]);
  });
});
