import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, flush } from "../support/fakeShell";
import { importTabStore, type TabStore } from "../support/tabStore";

type Guards = typeof import("../../src/app/closeGuards");
type Store = TabStore;
type Tree = typeof import("../../src/layout/tree");
type Registry = typeof import("../../src/layout/workspaceRegistry");

let guards: Guards;
let store: Store;
let tree: Tree;
let registry: Registry;
let fake: FakeShell;
let nextId: number;
let foreground: Record<number, { pid: number; name: string } | null | "fail">;

beforeEach(async () => {
  vi.resetModules();
  nextId = 100;
  foreground = {};
  fake = new FakeShell();
  fake.on("spawn_tab", () => ++nextId);
  fake.on("tab_foreground_process", (args) => {
    const answer = foreground[args.tabId as number];
    if (answer === "fail") throw "tab gone";
    return answer ?? null;
  });
  (await import("../../src/shell")).setShell(fake.asShell());
  guards = await import("../../src/app/closeGuards");
  store = await importTabStore();
  tree = await import("../../src/layout/tree");
  registry = await import("../../src/layout/workspaceRegistry");
});

const running = (name: string) => ({ pid: 1, name });

/** A workspace tab of local terminals (by backend id) and optional SSH panes. */
async function tabWith(panes: number, ssh: { hostId: number }[] = []): Promise<{ tab: number; ids: number[] }> {
  const tab = await store.openTerminalTab(80, 24, 8, 16);
  const first = registry.getWorkspace(tab)!.root as import("../../src/layout/tree").LayoutLeaf;
  let root: import("../../src/layout/tree").LayoutNode = first;
  const ids = [first.tabId];
  for (let i = 1; i < panes; i++) {
    const id = ++nextId;
    ids.push(id);
    root = tree.newSplit("h", root, tree.newLeaf(id, { kind: "terminal", title: "Terminal" }));
  }
  for (const s of ssh) {
    const id = ++nextId;
    root = tree.newSplit("v", root, tree.newLeaf(id, { kind: "ssh", title: "box", hostId: s.hostId, hostLabel: "box" }));
  }
  registry.setWorkspace(tab, { root, focusedTabId: ids[0] });
  return { tab, ids };
}

describe("running programs", () => {
  it.each([
    [[running("vim")], '"vim" is still running'],
    [[running("vim"), running("")], '"vim" and a program are still running'],
    [[running("vim"), running("vim")], '"vim" is still running'],
    [[running("vim"), running("top"), running("less")], "3 programs are still running"],
    [[null, running("sleep"), "fail"], '"sleep" is still running'],
  ] as const)("%j reads %j", async (answers, phrase) => {
    const ids = answers.map((a, i) => {
      foreground[i + 1] = a;
      return i + 1;
    });
    expect(guards.runningPhrase(await guards.runningProgramLabels(ids))).toBe(phrase);
  });

  it.each([
    [[], 0, null],
    [[], 1, "An SSH connection is open in this window. Close it anyway?"],
    [['"vim"'], 0, '"vim" is still running in this window. Close it anyway?'],
    [["a program"], 0, "A program is still running in this window. Close it anyway?"],
    [['"vim"'], 2, '"vim" is still running, and 2 SSH connections are open in this window. Close it anyway?'],
    [["a program", '"top"', '"less"'], 1, "3 programs are still running, and an SSH connection is open in this window. Close it anyway?"],
  ])("window message for %j and %i hosts", (labels, hosts, message) => {
    expect(guards.windowMessageFrom(labels, hosts)).toBe(message);
  });

  it.each([
    ["window", "Close window?"],
    ["pane", "Close pane?"],
    ["tab", "Close tab?"],
  ] as const)("the %s prompt is titled %j", (kind, title) => {
    expect(guards.closePromptTitle(kind)).toBe(title);
  });
});

describe("closing a tab", () => {
  it("asks with the tab message while something runs, and closes on confirmation", async () => {
    const { tab, ids } = await tabWith(2);
    foreground[ids[0]] = running("sleep");
    foreground[ids[1]] = running("");
    await guards.requestCloseTab(store.tabStoreView.active.value!);
    expect(guards.closePrompt.value).toEqual({
      kind: "tab",
      id: tab,
      message: '"sleep" and a program are still running in this tab. Close it anyway?',
    });
    expect(fake.callsOf("close_tab")).toHaveLength(0);
    await guards.confirmClose();
    await flush();
    expect(guards.closePrompt.value).toBeNull();
    expect(fake.callsOf("close_tab").map((c) => c.args.tabId)).toEqual(ids);
    // The last tab is gone: the window closes itself, through its own guard.
    expect(fake.closed).toBe(1);
  });

  it("closes idle tabs at once and never asks SSH panes", async () => {
    const { tab, ids } = await tabWith(1, [{ hostId: 7 }]);
    await tabWith(1);
    await guards.requestCloseTab(store.tabStoreView.tabs.value.find((t) => t.id === tab)!);
    expect(guards.closePrompt.value).toBeNull();
    expect(fake.callsOf("tab_foreground_process").map((c) => c.args.tabId)).toEqual(ids);
    expect(store.tabStoreView.terminals.value).toHaveLength(1);
    expect(fake.closed).toBe(0);
  });

  it("asks nothing when the preference is off", async () => {
    const prefs = await import("../../src/stores/uiPrefs");
    prefs.setConfirmCloseRunning(false);
    const { ids } = await tabWith(1);
    foreground[ids[0]] = running("vim");
    await guards.requestCloseTab(store.tabStoreView.active.value!);
    expect(fake.callsOf("tab_foreground_process")).toHaveLength(0);
    expect(store.tabStoreView.terminals.value).toHaveLength(0);
    expect(await guards.windowCloseMessage()).toBeNull();
  });

  it("does nothing for Home, and cancelling keeps the tab", async () => {
    const { ids } = await tabWith(1);
    await guards.requestCloseTab(store.tabStoreView.tabs.value[0]);
    expect(guards.closePrompt.value).toBeNull();
    foreground[ids[0]] = running("vim");
    await guards.requestCloseTab(store.tabStoreView.active.value!);
    guards.cancelClose();
    expect(guards.closePrompt.value).toBeNull();
    expect(store.tabStoreView.terminals.value).toHaveLength(1);
  });
});

describe("closing a pane", () => {
  it("asks for a busy local pane, drops a panel without asking", async () => {
    const { tab, ids } = await tabWith(2);
    foreground[ids[1]] = running("htop");
    await guards.requestClosePane(ids[1]);
    expect(guards.closePrompt.value).toEqual({ kind: "pane", id: ids[1], message: '"htop" is still running in this pane. Close it anyway?' });
    await guards.confirmClose();
    expect(fake.callsOf("close_tab").map((c) => c.args.tabId)).toEqual([ids[1]]);
    const panel = store.newPanelLeaf({ kind: "files" });
    registry.setWorkspace(tab, { root: tree.newSplit("h", registry.getWorkspace(tab)!.root, panel), focusedTabId: ids[0] });
    fake.calls = [];
    await guards.requestClosePane(panel.tabId);
    expect(fake.calls).toEqual([]);
    expect(tree.findLeaf(registry.getWorkspace(tab)!.root, panel.tabId)).toBeNull();
  });
});

describe("closing the window", () => {
  it("counts every tab's local programs and each SSH host once", async () => {
    const a = await tabWith(1, [{ hostId: 7 }]);
    const b = await tabWith(1, [{ hostId: 7 }]);
    expect(await guards.windowCloseMessage()).toBe("An SSH connection is open in this window. Close it anyway?");
    foreground[a.ids[0]] = running("make");
    await tabWith(1, [{ hostId: 9 }]);
    foreground[b.ids[0]] = running("make");
    expect(await guards.windowCloseMessage()).toBe(
      '"make" is still running, and 2 SSH connections are open in this window. Close it anyway?',
    );
  });

  it("prevents a close while something runs, then destroys after preparing on confirmation", async () => {
    let handler: ((r: { preventDefault(): void }) => Promise<void> | void) | null = null;
    const shell = fake.asShell();
    shell.currentWindow.onCloseRequested = async (h) => {
      handler = h;
      return () => {};
    };
    (await import("../../src/shell")).setShell(shell);
    await guards.installWindowCloseGuard();
    const { ids } = await tabWith(1);
    let prevented = 0;
    await handler!({ preventDefault: () => prevented++ });
    expect(prevented).toBe(0);
    expect(fake.callsOf("prepare_window_close")).toHaveLength(1);
    foreground[ids[0]] = running("sleep");
    await handler!({ preventDefault: () => prevented++ });
    expect(prevented).toBe(1);
    expect(guards.closePrompt.value?.message).toBe('"sleep" is still running in this window. Close it anyway?');
    await guards.confirmClose();
    expect(fake.callsOf("prepare_window_close")).toHaveLength(2);
    expect(fake.destroyed).toBe(1);
  });

  it("asks the shell once to close the window when the last tab's close and its exit both ask", async () => {
    const { tab } = await tabWith(1);
    await guards.requestCloseTab(store.tabStoreView.tabs.value.find((t) => t.id === tab)!);
    guards.closeWindowIfNoTabs();
    expect(fake.closed).toBe(1);
    // A window close the user cancelled may be asked for again.
    guards.closePrompt.value = { kind: "window", message: "m" };
    guards.cancelClose();
    guards.closeWindowIfNoTabs();
    expect(fake.closed).toBe(2);
  });
});
