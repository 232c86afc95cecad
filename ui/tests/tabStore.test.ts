import { beforeEach, describe, expect, it, vi } from "vitest";
import type { RenderFrame, TabInfo } from "../src/backend/wireTypes";
import { FakeShell, flush } from "./support/fakeShell";
import { importTabStore, type TabStore } from "./support/tabStore";

type Store = TabStore;
type Registry = typeof import("../src/layout/workspaceRegistry");
type Tree = typeof import("../src/layout/tree");

let store: Store;
let registry: Registry;
let tree: Tree;
let fake: FakeShell;
let nextBackendId: number;

function frame(tabId: number, title = ""): RenderFrame {
  return {
    tab_id: tabId, cols: 1, rows: 1, default_fg: 0, default_bg: 0, cells: [{ ch: 0, fg: 0, bg: 0, flags: 0 }],
    cursor: { x: 0, y: 0, visible: true, style: 0, blinking: false }, generation: 1, title,
    viewport_top: 0, scrollback_total: 1, kitty_flags: 0, mouse_tracking: false, links: [], link_spans: [],
  };
}

function info(id: number, extra: Partial<TabInfo> = {}): TabInfo {
  return { id, title: "", kind: "terminal", host_id: null, host_label: null, disable_sftp: null, disable_ssh: null, ...extra };
}

const openTerminal = () => store.openTerminalTab(80, 24, 9, 18);
const paneIds = (tabId: number) => tree.leaves(registry.getWorkspace(tabId)!.root).map((l) => l.tabId);
const tabIds = () => store.tabStoreView.tabs.value.map((t) => t.id);

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  nextBackendId = 100;
  fake = new FakeShell();
  (await import("../src/shell")).setShell(fake.asShell());
  fake.on("spawn_tab", () => ++nextBackendId).on("connect_ssh_host", () => ++nextBackendId);
  store = await importTabStore();
  registry = await import("../src/layout/workspaceRegistry");
  tree = await import("../src/layout/tree");
});

describe("tab store", () => {
  it("starts with the Home tab alone and active", () => {
    expect(store.tabStoreView.tabs.value).toEqual([{ id: 0, kind: "home", title: "Home" }]);
    expect(store.tabStoreView.activeId.value).toBe(0);
    expect(store.focusedTerminalId()).toBeNull();
  });

  it("opens a terminal tab with spawn_tab's id as its pane, leaving cwd out", async () => {
    const tab = await openTerminal();
    expect(fake.callsOf("spawn_tab")[0].args).toEqual({ args: { cols: 80, rows: 24, cell_width_px: 9, cell_height_px: 18 } });
    expect(tab).toBe(-1);
    expect(paneIds(tab)).toEqual([101]);
    expect(store.tabStoreView.activeId.value).toBe(tab);
    expect(store.tabStoreView.activeTitle.value).toBe("Terminal");
    expect(store.focusedTerminalId()).toBe(101);
  });

  it("creates nothing when the spawn fails", async () => {
    fake.fail("spawn_tab", "pty error: out of ptys");
    await expect(openTerminal()).rejects.toBe("pty error: out of ptys");
    expect(tabIds()).toEqual([0]);
  });

  it("closing a tab closes each non-panel pane and activates the leftmost workspace tab", async () => {
    const a = await openTerminal();
    const b = await openTerminal();
    const c = await openTerminal();
    store.openPanelBesidePane("git", 103);
    await flush();
    expect(paneIds(c)).toHaveLength(2);
    store.activateTab(c);
    store.closeTab(c);
    await flush();
    expect(fake.callsOf("close_tab").map((x) => x.args)).toEqual([{ tabId: 103 }]);
    expect(store.tabStoreView.activeId.value).toBe(a); // not the neighbour b
    store.closeTab(a);
    store.closeTab(b);
    expect(store.tabStoreView.activeId.value).toBe(0);
    store.closeTab(0);
    expect(tabIds()).toEqual([0]);
  });

  it("ignores close_tab failures", async () => {
    const tab = await openTerminal();
    fake.fail("close_tab", "tab 101 not found");
    store.closeTab(tab);
    await flush();
    expect(tabIds()).toEqual([0]);
  });

  it("detaching sends nothing to the backend", async () => {
    const tab = await openTerminal();
    store.detachTab(tab);
    await flush();
    expect(fake.callsOf("close_tab")).toEqual([]);
    expect(registry.workspaceOfPane(101)).toBeUndefined();
  });

  it("always sends forget_tab on exit, even for a tab this window does not show", async () => {
    store.handleTerminalExit({ tab_id: 77, status: 0 });
    store.handleTerminalExit({ tab_id: 0, status: 0 });
    await flush();
    expect(fake.callsOf("forget_tab").map((c) => c.args)).toEqual([{ tabId: 77 }]);
  });

  it("after an exit focuses the first terminal, then a panel, then removes the tab", async () => {
    const tab = await openTerminal();
    const second = await openTerminal();
    store.mergeTabInto(second, tab, 101, "h", false);
    store.openPanelBesidePane("git", 102);
    await flush();
    expect(registry.getWorkspace(tab)!.focusedTabId).toBe(102);
    store.handleTerminalExit({ tab_id: 102, status: 0 });
    expect(registry.getWorkspace(tab)!.focusedTabId).toBe(101);
    store.handleTerminalExit({ tab_id: 101, status: 0 });
    const ws = registry.getWorkspace(tab)!;
    expect(ws.root.kind).toBe("leaf");
    expect(tree.isPanelLeaf(ws.root as any)).toBe(true);
    expect(ws.focusedTabId).toBe(ws.root.kind === "leaf" ? ws.root.tabId : NaN);
    expect(store.focusedTerminalId()).toBeNull();
    store.dropPane(tab, ws.focusedTabId);
    expect(tabIds()).toEqual([0]);
    expect(store.tabStoreView.activeId.value).toBe(0);
  });

  it("stores frames only for panes it shows and counts renderSeq for the active tab", async () => {
    const a = await openTerminal();
    const b = await openTerminal();
    const seq = () => store.tabStoreView.renderSeq.value;
    const s0 = seq();
    store.storeFrame(frame(555, "stray"));
    expect(store.latestFrame(555)).toBeUndefined();
    expect(seq()).toBe(s0);
    store.storeFrame(frame(101, "vim"));
    expect(seq()).toBe(s0); // a is not active
    expect(store.tabStoreView.tabs.value.find((t) => t.id === a)!.title).toBe("vim");
    store.storeFrame(frame(102, "htop"));
    expect(seq()).toBe(s0 + 1);
    expect(store.tabStoreView.activeTitle.value).toBe("htop");
    expect(store.tabStoreView.activeId.value).toBe(b);
  });

  it("moves a tab to index 0 right after Home, and to the end for unknown targets", async () => {
    const a = await openTerminal();
    const b = await openTerminal();
    const c = await openTerminal();
    store.moveTabBefore(c, 0);
    expect(tabIds()).toEqual([0, c, a, b]);
    store.moveTabBefore(c, null);
    expect(tabIds()).toEqual([0, a, b, c]);
    store.moveTabBefore(a, c);
    expect(tabIds()).toEqual([0, b, a, c]);
    store.moveTabBefore(0, null);
    expect(tabIds()).toEqual([0, b, a, c]);
  });

  it("merges a tab into another beside a pane, keeping the source's focus", async () => {
    const a = await openTerminal();
    const b = await openTerminal();
    expect(store.mergeTabInto(b, a, 999, "h", false)).toBeNull();
    expect(store.mergeTabInto(a, a, 101, "h", false)).toBeNull();
    expect(store.mergeTabInto(b, a, 101, "v", true)).toBe(a);
    expect(paneIds(a)).toEqual([102, 101]);
    expect(registry.getWorkspace(a)!.focusedTabId).toBe(102);
    expect(tabIds()).toEqual([0, a]);
    expect(store.tabStoreView.activeId.value).toBe(a);
    await flush();
    expect(fake.callsOf("close_tab")).toEqual([]);
  });

  it("moves a pane within a tab and out to a new tab, but not a single pane", async () => {
    const a = await openTerminal();
    const b = await openTerminal();
    expect(store.movePaneToNewTab(b, 102)).toBeNull();
    store.mergeTabInto(b, a, 101, "h", false);
    expect(store.movePaneWithin(a, 101, 101, "h", false)).toBe(false);
    expect(store.movePaneWithin(a, 101, 102, "v", false)).toBe(true);
    expect(paneIds(a)).toEqual([102, 101]);
    store.storeFrame(frame(101, "top"));
    const moved = store.movePaneToNewTab(a, 101)!;
    expect(paneIds(moved)).toEqual([101]);
    expect(paneIds(a)).toEqual([102]);
    expect(store.tabStoreView.active.value!.title).toBe("top");
    expect(store.latestFrame(101)?.title).toBe("top"); // not disposed
  });

  it("adopts backend tabs, skipping shown ones, and activates the first", async () => {
    store.adoptTabs([
      info(5),
      info(6, { kind: "ssh", host_id: 3, host_label: null, disable_sftp: true }),
      info(0),
    ]);
    store.adoptTabs([info(5)]);
    const tabs = store.tabStoreView.terminals.value;
    expect(tabs.map((t) => t.title)).toEqual(["Terminal 5", "SSH 6"]);
    expect(tabs[1]).toMatchObject({ hostId: 3, disableSftp: true });
    expect("hostLabel" in tabs[1]).toBe(false);
    expect(store.tabStoreView.activeId.value).toBe(tabs[0].id);
    expect(store.isSshPane(6)).toBe(true);
    expect(store.sshPanesOfHost(3)).toEqual([6]);
    expect([...store.hostsInUse()]).toEqual([3]);
  });

  it("derives pane origins from backend tab info, dropping null fields", () => {
    expect(store.originFromTabInfo(info(4))).toEqual({ kind: "terminal", title: "Terminal 4" });
    expect(store.originFromTabInfo(info(5, { kind: "ssh", host_id: 2, host_label: "web" }))).toEqual({
      kind: "ssh", title: "web", hostLabel: "web", hostId: 2,
    });
    expect(store.hostFieldsFromTabInfo(info(6, { host_id: 2 }))).toEqual({});
  });

  it("opens a files panel beside a new SSH shell unless the host disables SFTP", async () => {
    const cfg = (disable: boolean) => ({
      host_id: 9, label: "box", hostname: "h", port: 22, username: "u", auth: { kind: "agent" as const },
      forwards: [], disable_sftp: disable, disable_ssh: false, stored_fingerprint: null,
    });
    const withPanel = await store.openSshTab(cfg(false), 80, 24, 9, 18, 9, "box");
    const leaves = tree.leaves(registry.getWorkspace(withPanel)!.root);
    expect(leaves.map((l) => l.origin.kind)).toEqual(["ssh", "panel"]);
    expect(leaves[1].origin.panel).toEqual({ kind: "files", seedHostId: 9, seedTargetTabId: 101 });
    const without = await store.openSshTab(cfg(true), 80, 24, 9, 18, 9, "box");
    expect(paneIds(without)).toEqual([102]);
    expect(fake.callsOf("connect_ssh_host")[0].args).toEqual({
      args: { config: cfg(false), cols: 80, rows: 24, cell_width_px: 9, cell_height_px: 18 },
    });
  });

  it("seeds a files panel with the host beside SSH and with the cwd beside a local shell", async () => {
    fake.reply("terminal_cwd", "/home/me/src");
    const local = await openTerminal();
    await store.openPanelInActiveTab("files");
    const panel = tree.leaves(registry.getWorkspace(local)!.root)[1];
    expect(panel.origin.panel).toEqual({ kind: "files", seedTargetTabId: 101, seedPath: "/home/me/src" });
    expect(registry.getWorkspace(local)!.focusedTabId).toBe(101);
    store.adoptTabs([info(7, { kind: "ssh", host_id: 4, host_label: "web", disable_sftp: false })]);
    localStorage.setItem("tolmo.sftpPanelShown", "0");
    await store.openPanelBesidePane("files", 7);
    expect(fake.callsOf("terminal_cwd").map((c) => c.args)).toEqual([{ tabId: 101 }]);
    const sshTab = registry.workspaceOfPane(7)!;
    const sshPanel = tree.leaves(registry.getWorkspace(sshTab)!.root).filter(tree.isPanelLeaf).at(-1)!;
    expect(sshPanel.origin.panel).toEqual({ kind: "files", seedTargetTabId: 7, seedHostId: 4 });
    expect(localStorage.getItem("tolmo.sftpPanelShown")).toBe("1");
  });

  it("keeps panel titles and seed paths in the descriptor", async () => {
    const tab = store.openPanelTab({ kind: "files" });
    const pane = registry.getWorkspace(tab)!.focusedTabId;
    expect(store.tabStoreView.active.value!.title).toBe("Files");
    const version = registry.layoutVersion.value;
    store.setPanelTitle(pane, "Local files");
    expect(registry.layoutVersion.value).toBe(version + 1);
    expect(store.tabStoreView.active.value!.title).toBe("Local files");
    store.setPanelSeedPath(pane, "/tmp");
    expect(registry.layoutVersion.value).toBe(version + 1);
    expect(tree.findLeaf(registry.getWorkspace(tab)!.root, pane)!.origin.panel!.seedPath).toBe("/tmp");
  });

  it("drops a disposed pane's frame and reconnecting mark", async () => {
    await openTerminal();
    store.storeFrame(frame(101, "x"));
    store.markReconnecting(101);
    expect(store.isReconnecting(101)).toBe(true);
    store.handleTerminalExit({ tab_id: 101, status: 0 });
    expect(store.latestFrame(101)).toBeUndefined();
    expect(store.isReconnecting(101)).toBe(false);
  });

  it("tab titles follow the focused pane", async () => {
    const a = await openTerminal();
    const b = await openTerminal();
    store.mergeTabInto(b, a, 101, "h", false);
    store.storeFrame(frame(101, "left"));
    store.storeFrame(frame(102, "right"));
    expect(store.tabStoreView.active.value!.title).toBe("right");
    store.focusPane(a, 101);
    expect(store.tabStoreView.active.value!.title).toBe("left");
    expect(store.paneSummaries(a)).toEqual([
      { id: 101, title: "left", focused: true },
      { id: 102, title: "right", focused: false },
    ]);
    expect(store.firstTerminalPane(a)).toBe(101);
  });

  it("a named layout keeps its name over untitled frames until a program sets a title", () => {
    const root = tree.newSplit("h", tree.newLeaf(201, { kind: "terminal", title: "Terminal" }),
      tree.newLeaf(202, { kind: "terminal", title: "Terminal" }));
    const tab = store.openNamedLayoutTab("My WS", root, 201);
    store.storeFrame(frame(201));
    store.storeFrame(frame(202));
    expect(store.tabStoreView.active.value!.title).toBe("My WS");
    store.focusPane(tab, 202);
    expect(store.tabStoreView.active.value!.title).toBe("My WS");
    store.storeFrame(frame(202, "vim"));
    expect(store.tabStoreView.active.value!.title).toBe("vim");
  });

  it("a pane dragged into a tab of its own leaves the old tab titled by the pane that stays", () => {
    store.adoptTabs([info(1)]);
    const [first] = store.tabStoreView.terminals.value;
    const second = store.openLayoutTab("Terminal", tree.newLeaf(2, { kind: "terminal", title: "Terminal" }), 2);
    store.mergeTabInto(second, first.id, 1, "h", false);
    store.storeFrame(frame(1));
    store.storeFrame(frame(2));
    store.focusPane(first.id, 1);
    const moved = store.movePaneToNewTab(first.id, 1)!;
    const titles = store.tabStoreView.terminals.value.map((t) => [t.id, t.title]);
    expect(titles).toEqual([[first.id, "Terminal"], [moved, "Terminal 1"]]);
  });
});
