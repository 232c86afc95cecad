import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, flush } from "../support/fakeShell";
import { makeFrame } from "../support/frames";
import { importTabStore, type TabStore } from "../support/tabStore";

type Drag = typeof import("../../src/crossWindow/crossWindowDrag");
type Store = TabStore;
type Tree = typeof import("../../src/layout/tree");
type Registry = typeof import("../../src/layout/workspaceRegistry");

let drag: Drag;
let store: Store;
let tree: Tree;
let registry: Registry;
let toasts: typeof import("../../src/stores/toasts");
let fake: FakeShell;
let nextId: number;
let now: number;

const TARGETS = [
  { label: "window-1", x: 1000, y: 100, w: 400, h: 300, content_x: 1000, content_y: 130 },
  { label: "window-2", x: 1200, y: 100, w: 400, h: 300, content_x: 1200, content_y: 130 },
];

beforeEach(async () => {
  vi.resetModules();
  nextId = 100;
  now = 0;
  fake = new FakeShell();
  fake.on("spawn_tab", () => ++nextId);
  fake.reply("window_drag_targets", TARGETS);
  (await import("../../src/shell")).setShell(fake.asShell());
  drag = await import("../../src/crossWindow/crossWindowDrag");
  store = await importTabStore();
  tree = await import("../../src/layout/tree");
  registry = await import("../../src/layout/workspaceRegistry");
  toasts = await import("../../src/stores/toasts");
  drag.setDragClock(() => now);
});
afterEach(() => vi.useRealTimers());

const sent = () =>
  fake.callsOf("plugin:event|emit_to").map((c) => [c.args.target, c.args.event, c.args.payload]);

describe("hovering other windows", () => {
  it("sends the newest point at most every 16 ms, to the most recently focused window under the pointer", async () => {
    vi.useFakeTimers();
    await drag.beginCrossWindowDrag("Terminal");
    drag.trackPointer(1250, 200, false);
    drag.trackPointer(1260, 210, false);
    await vi.advanceTimersByTimeAsync(0);
    expect(sent()).toEqual([["window-1", "xdrag:hover", { x: 260, y: 80, label: "Terminal" }]]);
    now = 5;
    drag.trackPointer(1270, 220, false);
    now = 10;
    drag.trackPointer(1280, 230, false);
    await vi.advanceTimersByTimeAsync(10);
    expect(sent()).toHaveLength(1);
    now = 16;
    await vi.advanceTimersByTimeAsync(1);
    expect(sent()[1]).toEqual(["window-1", "xdrag:hover", { x: 280, y: 100, label: "Terminal" }]);
  });

  it("leaves a window the pointer left, never sending it the pending hover", async () => {
    vi.useFakeTimers();
    await drag.beginCrossWindowDrag("Terminal");
    drag.trackPointer(1050, 200, false);
    await vi.advanceTimersByTimeAsync(0);
    now = 4;
    drag.trackPointer(1060, 200, false);
    drag.trackPointer(500, 200, true);
    await vi.advanceTimersByTimeAsync(50);
    expect(sent()).toEqual([
      ["window-1", "xdrag:hover", { x: 50, y: 70, label: "Terminal" }],
      ["window-1", "xdrag:leave", null],
    ]);
    drag.endCrossWindowDrag();
    drag.trackPointer(1050, 200, false);
    await vi.advanceTimersByTimeAsync(50);
    expect(sent()).toHaveLength(2);
  });

  it("draws the ghost and the bar indicator where another window hovers", () => {
    drag.onDragHover({ x: 40, y: 12, label: "vim" });
    expect(drag.dragGhost.value).toEqual({ x: 40, y: 12, label: "vim" });
    expect(drag.barIndicatorPoint.value).toEqual({ x: 40, y: 12 });
    drag.clearDragFeedback();
    expect([drag.dragGhost.value, drag.barIndicatorPoint.value]).toEqual([null, null]);
  });
});

describe("moving a tab out", () => {
  async function splitTab(): Promise<number> {
    const tab = await store.openTerminalTab(80, 24, 8, 16);
    const panel = store.newPanelLeaf({ kind: "git", seedPath: "/src", seedTargetTabId: 101 });
    const root = tree.newSplit("v", tree.findLeaf(registry.getWorkspace(tab)!.root, 101)!, tree.newSplit("h", tree.newLeaf(102, { kind: "terminal", title: "Terminal" }), panel, 0.3), 0.6);
    registry.setWorkspace(tab, { root, focusedTabId: 102 });
    return tab;
  }

  const movedTree = {
    kind: "split", dir: "v", ratio: 0.6,
    a: { kind: "term", tabId: 101, focused: false },
    b: { kind: "split", dir: "h", ratio: 0.3, a: { kind: "term", tabId: 102, focused: true },
      b: { kind: "panel", desc: { kind: "git", seedPath: "/src", seedTargetTabId: 101 }, title: "Git", focused: false } },
  };

  it("hands the layout to the window under the release point with its client coordinates", async () => {
    const tab = await splitTab();
    await drag.beginCrossWindowDrag("Terminal");
    await drag.moveTabOut(tab, 1100, 150);
    expect(fake.callsOf("attach_tabs")[0].args).toEqual({ args: { tab_ids: [101, 102], target_label: "window-1",
      payload: { x: 100, y: 20, tree: movedTree, termIds: [101, 102], whole: { title: "Terminal" } } } });
    expect(store.tabStoreView.terminals.value).toEqual([]);
    // The backend tabs moved: nothing was closed, and the emptied window closes itself.
    expect(fake.callsOf("close_tab")).toEqual([]);
    expect(fake.closed).toBe(1);
  });

  it.each([
    ["a window found only at release, without coordinates", "window-7", null, "window-7"],
    ["no window: a torn-off window at least 400 × 300", null, "window-9", "window-9"],
  ])("%s", async (_what, atPoint, tornOff, label) => {
    fake.reply("window_drag_targets", []);
    fake.reply("window_at_screen_point", atPoint);
    fake.reply("tear_off_window", tornOff);
    const tab = await splitTab();
    await store.openTerminalTab(80, 24, 8, 16);
    await drag.beginCrossWindowDrag("Terminal");
    await drag.moveTabOut(tab, 3000, 3000);
    const attach = fake.callsOf("attach_tabs")[0].args.args as { target_label: string; payload: { x: null; y: null } };
    expect([attach.target_label, attach.payload.x, attach.payload.y]).toEqual([label, null, null]);
    if (tornOff) {
      expect(fake.callsOf("tear_off_window")[0].args).toEqual({ args: { screen_x: 3000, screen_y: 3000,
        width: Math.max(400, window.innerWidth), height: Math.max(300, window.innerHeight) } });
    }
    expect(store.tabStoreView.terminals.value).toHaveLength(1);
    expect(fake.closed).toBe(0);
  });

  it("keeps the tab and says so when the move fails", async () => {
    fake.fail("attach_tabs", "tab 101 not found");
    const tab = await splitTab();
    await drag.beginCrossWindowDrag("Terminal");
    await drag.moveTabOut(tab, 1100, 150);
    expect(store.tabStoreView.terminals.value.map((t) => t.id)).toEqual([tab]);
    expect(toasts.toastQueue.value.map((t) => [t.host, t.title, t.detail, t.kind])).toEqual([
      ["Local", "Move failed", "tab 101 not found", "error"],
    ]);
    expect(drag.isCrossWindowDragActive()).toBe(false);
  });

  it("opens a lone new panel dropped on the desktop as a panel window", async () => {
    fake.reply("window_drag_targets", []);
    await drag.beginCrossWindowDrag("Git");
    await drag.moveNewPanelOut("git", 3000, 3000);
    expect(fake.callsOf("open_panel_window")[0].args).toEqual({ kind: "git", desc: { kind: "git" }, title: "Git" });
    expect(fake.callsOf("tear_off_window")).toEqual([]);
  });
});

describe("receiving tabs", () => {
  it("rebuilds the layout with this window's ids, origins from the backend, and focuses the marked pane", async () => {
    await store.openTerminalTab(80, 24, 8, 16);
    let attached = 0;
    await drag.listenCrossWindowDrag(() => attached++);
    fake.emit("window:tabs_attached", {
      tabs: [{ id: 7, title: "", kind: "ssh", host_id: 3, host_label: "box", disable_sftp: false, disable_ssh: false }],
      payload: { x: null, y: null, termIds: [7, 8], tree: { kind: "split", dir: "h", ratio: 0.25,
        a: { kind: "term", tabId: 7, focused: false },
        b: { kind: "split", dir: "v", ratio: 0.5, a: { kind: "term", tabId: 8, focused: true },
          b: { kind: "panel", desc: { kind: "files", seedHostId: 3 }, title: "Files", focused: false } } } },
    });
    await flush();
    const active = store.tabStoreView.active.value!;
    expect(active.title).toBe("Terminal");
    expect(store.tabStoreView.terminals.value.at(-1)!.id).toBe(active.id);
    const ws = registry.getWorkspace(active.id)!;
    expect(ws.focusedTabId).toBe(8);
    const leaves = tree.leaves(ws.root);
    expect(leaves.map((l) => [l.tabId > 0 ? l.tabId : "panel", l.origin])).toEqual([
      [7, { kind: "ssh", title: "box", hostLabel: "box", hostId: 3, disableSftp: false }],
      [8, { kind: "terminal", title: "Terminal 8" }],
      ["panel", { kind: "panel", title: "Files", panel: { kind: "files", seedHostId: 3 } }],
    ]);
    expect((ws.root as import("../../src/layout/tree").LayoutSplit).ratio).toBe(0.25);
    expect(attached).toBe(1);
  });

  it.each([
    ["no payload", null],
    ["a broken tree", { x: null, y: null, termIds: [5], tree: { kind: "split", dir: "h", ratio: 2, a: {}, b: {} } }],
  ])("shows tabs that came with %s each as a tab of its own", async (_what, payload) => {
    await drag.listenCrossWindowDrag(() => {});
    fake.emit("window:tabs_attached", {
      tabs: [{ id: 5, title: "", kind: "terminal", host_id: null, host_label: null, disable_sftp: null, disable_ssh: null }],
      payload,
    });
    await flush();
    expect(store.tabStoreView.terminals.value.map((t) => t.title)).toEqual(["Terminal 5"]);
    expect(store.tabOfPane(5)).toBe(store.tabStoreView.activeId.value);
  });

  it("carries the name a user gave the tab into the window it moves to", async () => {
    const leaf = tree.newLeaf(101, { kind: "terminal", title: "Terminal" });
    const named = store.openNamedLayoutTab("var/log", leaf, 101);
    await drag.beginCrossWindowDrag("var/log");
    await drag.moveTabOut(named, 1100, 150);
    const payload = (fake.callsOf("attach_tabs")[0].args as { args: { payload: { whole: unknown } } }).args.payload;
    expect(payload.whole).toEqual({ title: "var/log", name: "var/log" });

    // The receiving window: frames without a title leave the name, a program's title replaces it.
    vi.resetModules();
    (await import("../../src/shell")).setShell(fake.asShell());
    const receiver = await import("../../src/crossWindow/crossWindowDrag");
    const receiverStore = await importTabStore();
    await receiver.listenCrossWindowDrag(() => {});
    fake.emit("window:tabs_attached", {
      tabs: [{ id: 101, title: "", kind: "terminal", host_id: null, host_label: null, disable_sftp: null, disable_ssh: null }],
      payload,
    });
    await flush();
    receiverStore.storeFrame(makeFrame({ tab_id: 101 }));
    expect(receiverStore.tabStoreView.active.value!.title).toBe("var/log");
    receiverStore.storeFrame(makeFrame({ tab_id: 101, title: "htop" }));
    expect(receiverStore.tabStoreView.active.value!.title).toBe("htop");
  });

  it("takes the whole tab's title and host fields", async () => {
    await drag.listenCrossWindowDrag(() => {});
    fake.emit("window:tabs_attached", {
      tabs: [{ id: 9, title: "", kind: "ssh", host_id: 3, host_label: "box", disable_sftp: true, disable_ssh: false }],
      payload: { x: null, y: null, termIds: [9], tree: { kind: "term", tabId: 9, focused: true },
        whole: { title: "deploy", hostLabel: "box", hostId: 3, disableSftp: true } },
    });
    await flush();
    expect(store.tabStoreView.active.value).toMatchObject({ title: "deploy", hostLabel: "box", hostId: 3, disableSftp: true });
  });
});
