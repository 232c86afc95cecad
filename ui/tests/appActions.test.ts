import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, flush } from "./support/fakeShell";
import { importTabStore, type TabStore } from "./support/tabStore";

type Controller = typeof import("../src/app/appController");
type Store = TabStore;
type Registry = typeof import("../src/layout/workspaceRegistry");
type Tree = typeof import("../src/layout/tree");

let controller: Controller;
let store: Store;
let registry: Registry;
let tree: Tree;
let fake: FakeShell;
let nextBackendId: number;
let focusCount: number;

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  nextBackendId = 100;
  focusCount = 0;
  fake = new FakeShell();
  (await import("../src/shell")).setShell(fake.asShell());
  fake.on("spawn_tab", () => ++nextBackendId);
  controller = await import("../src/app/appController");
  store = await importTabStore();
  registry = await import("../src/layout/workspaceRegistry");
  tree = await import("../src/layout/tree");
  (await import("../src/app/terminalHost")).setTerminalHost({
    hostGridSize: () => ({ cols: 120, rows: 40 }),
    cellMetrics: () => ({ cellWidthPx: 7.6, cellHeightPx: 15.2, dpr: 2 }),
    autoSplitDirection: (pane) => (pane === 101 ? "v" : "h"),
    relayout: () => {},
    setBodyBackground: () => {},
    focusTerminalInput: () => focusCount++,
  });
});

const splitOf = (tabId: number) => registry.getWorkspace(tabId)!.root as import("../src/layout/tree").LayoutSplit;

describe("app operations", () => {
  it("sizes new terminals from the host grid and device-pixel cells, then focuses input", async () => {
    await controller.requestNewTab(false);
    expect(fake.callsOf("spawn_tab")[0].args).toEqual({ args: { cols: 120, rows: 40, cell_width_px: 15, cell_height_px: 30 } });
    expect(focusCount).toBe(1);
  });

  it("asks the focused pane's working directory when wanted", async () => {
    fake.reply("terminal_cwd", "/srv");
    await controller.requestNewTab(false);
    await controller.requestNewTab(true);
    expect(fake.callsOf("terminal_cwd").map((c) => c.args)).toEqual([{ tabId: 101 }]);
    expect(fake.callsOf("spawn_tab")[1].args).toMatchObject({ args: { cwd: "/srv" } });
  });

  it("splits beside the focused pane, right or below, in the automatic direction", async () => {
    const tab = await controller.requestNewTab(false);
    await controller.splitActive("auto");
    expect(splitOf(tab).dir).toBe("v");
    expect(tree.leaves(splitOf(tab)).map((l) => l.tabId)).toEqual([101, 102]);
    expect(store.tabStoreView.terminals.value).toHaveLength(1);
  });

  it("does nothing on Home", async () => {
    await controller.splitActive("h");
    expect(controller.runAppAction("layout.split.right")).toBe(false);
    expect(fake.callsOf("spawn_tab")).toEqual([]);
  });

  it("runs known key-binding actions and refuses unknown ones", async () => {
    expect(controller.runAppAction("tab.new")).toBe(true);
    await flush();
    expect(controller.runAppAction("scroll.pageUp")).toBe(true);
    expect(controller.runAppAction("window.new")).toBe(true);
    expect(controller.runAppAction("no.such.action")).toBe(false);
    await flush();
    expect(fake.callsOf("scroll_tab").map((c) => c.args)).toEqual([{ tabId: 101, kind: { kind: "page_up" } }]);
    expect(fake.callsOf("open_new_window")).toHaveLength(1);
  });

  it("logs a failed action with its id", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    fake.fail("spawn_tab", "pty error: none left");
    controller.runAppAction("tab.new");
    await flush(10);
    expect(error).toHaveBeenCalledWith("tab.new failed:", "pty error: none left");
  });
});
