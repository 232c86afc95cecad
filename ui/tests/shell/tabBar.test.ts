import { mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { nextTick } from "vue";
import { FakeShell, flush } from "../support/fakeShell";
import { importTabStore, type TabStore } from "../support/tabStore";

let fake: FakeShell;
let store: TabStore;
let menu: typeof import("../../src/menus/menuStore");
let notes: typeof import("../../src/notifications/notificationStore");
let nextId: number;
let observed: (() => void)[];
let barWidth: number;
const mounted: { unmount(): void }[] = [];

afterEach(() => {
  for (const wrapper of mounted.splice(0)) wrapper.unmount();
});

beforeEach(async () => {
  vi.resetModules();
  document.body.innerHTML = "";
  nextId = 100;
  observed = [];
  barWidth = 2000;
  vi.stubGlobal("ResizeObserver", class {
    private target: Element | null = null;
    constructor(private cb: (entries: unknown[]) => void) {
      observed.push(() => this.cb([{ target: this.target, borderBoxSize: [{ inlineSize: barWidth, blockSize: 34 }] }]));
    }
    observe(target: Element) {
      this.target = target;
    }
    disconnect() {}
  });
  fake = new FakeShell();
  fake.on("spawn_tab", () => ++nextId);
  (await import("../../src/shell")).setShell(fake.asShell());
  store = await importTabStore();
  menu = await import("../../src/menus/menuStore");
  notes = await import("../../src/notifications/notificationStore");
});

async function mountBar() {
  const TabBar = (await import("../../src/tabbar/TabBar.vue")).default;
  const wrapper = mount(TabBar, { attachTo: document.body, global: { stubs: { TransitionGroup: false } } });
  mounted.push(wrapper);
  const bar = wrapper.find(".tab-bar").element as HTMLElement;
  bar.getBoundingClientRect = () => ({ x: 0, y: 0, left: 0, top: 0, right: barWidth, bottom: 34, width: barWidth, height: 34, toJSON() {} });
  observed.forEach((fire) => fire());
  await nextTick();
  return wrapper;
}

const labels = (wrapper: Awaited<ReturnType<typeof mountBar>>) =>
  // Tabs on their way out stay in the document until their animation ends.
  wrapper.findAll(".workspace-tab:not(.tab-leave-active) .tab-label").map((e) => e.text());

describe("the tab bar", () => {
  it("takes its width from the size observer, without laying the page out while it mounts", async () => {
    for (let i = 0; i < 12; i++) await store.openTerminalTab(80, 24, 8, 16);
    const layoutReads = vi.spyOn(HTMLElement.prototype, "getBoundingClientRect");
    const TabBar = (await import("../../src/tabbar/TabBar.vue")).default;
    const wrapper = mount(TabBar, { attachTo: document.body, global: { stubs: { TransitionGroup: false } } });
    mounted.push(wrapper);
    expect(layoutReads).not.toHaveBeenCalled();
    barWidth = 400;
    observed.forEach((fire) => fire());
    await nextTick();
    expect(labels(wrapper)).toHaveLength(2);
  });

  it("moves the oldest tabs into the overflow menu when the bar is too narrow", async () => {
    for (let i = 0; i < 12; i++) await store.openTerminalTab(80, 24, 8, 16);
    store.tabStoreView.terminals.value.forEach((t, i) => (t.title = `t${i + 1}`));
    const wrapper = await mountBar();
    expect(labels(wrapper)).toHaveLength(12);
    barWidth = 400;
    observed.forEach((fire) => fire());
    await nextTick();
    expect(labels(wrapper)).toEqual(["t11", "t12"]);
    const overflow = wrapper.find(".overflow-button");
    expect(overflow.text()).toContain("10");
    expect(overflow.attributes("title")).toBe("10 older tabs");
    expect(wrapper.find(".overflow-bell").exists()).toBe(false);
    notes.ringBell(store.tabStoreView.terminals.value[0].id);
    await nextTick();
    expect(wrapper.find(".overflow-bell").exists()).toBe(true);
    await overflow.trigger("click");
    await flush();
    expect([...document.querySelectorAll(".tab-popup .tab-label")].map((e) => e.textContent)).toEqual(
      ["t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10"]);
    const reachedTheWindow = vi.fn();
    window.addEventListener("keydown", reachedTheWindow);
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    await nextTick();
    expect(document.querySelector(".tab-popup")).toBeNull();
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    window.removeEventListener("keydown", reachedTheWindow);
    // Only the Escape that closed the popup stays the bar's; the next one is the terminal's.
    expect(reachedTheWindow).toHaveBeenCalledTimes(1);
    barWidth = 200;
    observed.forEach((fire) => fire());
    await nextTick();
    expect(labels(wrapper)).toEqual([]);
  });

  it("closes a tab with the middle button and ignores it on Home; Home has no menu", async () => {
    await store.openTerminalTab(80, 24, 8, 16);
    await store.openTerminalTab(80, 24, 8, 16);
    const wrapper = await mountBar();
    await wrapper.find(".home-tab").trigger("mousedown", { button: 1 });
    await wrapper.find(".home-tab").trigger("contextmenu");
    expect(menu.contextMenu.value).toBeNull();
    await wrapper.findAll(".workspace-tab")[0].trigger("mousedown", { button: 1 });
    await flush(10);
    expect(fake.callsOf("close_tab").map((c) => c.args.tabId)).toEqual([101]);
    expect(store.tabStoreView.terminals.value).toHaveLength(1);
  });

  it("offers to save a workspace from a tab's menu, and a tab click activates it", async () => {
    await store.openTerminalTab(80, 24, 8, 16);
    await store.openTerminalTab(80, 24, 8, 16);
    const wrapper = await mountBar();
    const first = wrapper.findAll(".workspace-tab")[0];
    await first.trigger("click");
    expect(store.tabStoreView.activeId.value).toBe(store.tabStoreView.terminals.value[0].id);
    expect(first.attributes("title")).toBe("Terminal");
    await first.trigger("contextmenu");
    expect(menu.contextMenu.value!.items.map((i) => i?.text ?? null)).toEqual(["Save Workspace…", null, "Close"]);
    // The tab's tooltip would stay drawn over its menu.
    expect(first.attributes("title")).toBeUndefined();
    menu.contextMenu.value!.items[0]!.action!();
    await flush();
    expect(document.querySelector(".modal-title")!.textContent).toBe("Save Workspace");
    expect(document.querySelector<HTMLInputElement>(".save-workspace input")!.value).toBe("Terminal");
  });

  it("opens a terminal for a press on + released in place, with the folder when Alt is held", async () => {
    const wrapper = await mountBar();
    for (const altKey of [false, true]) {
      await wrapper.find(".plus-button").trigger("mousedown", { button: 0, screenX: 10, screenY: 10 });
      window.dispatchEvent(new MouseEvent("mouseup", { button: 0, screenX: 11, screenY: 10, clientX: 11, clientY: 10, altKey }));
    }
    expect(wrapper.emitted("requestNewTab")).toEqual([[false], [true]]);
  });

  it("names in the + tooltip the keys that open a tab, as bound now", async () => {
    const { keybindings } = await import("../../src/keybindings/keybindingStore");
    const wrapper = await mountBar();
    const title = () => wrapper.find(".plus-button").attributes("title");
    expect(title()).toMatch(/^New tab \(Ctrl\+Shift\+T\) — drag onto the terminal/);
    keybindings.setBinding("tab.new", { key: "n", primary: false, shift: false, alt: true });
    await nextTick();
    expect(title()).toMatch(/^New tab \(Alt\+N\) — /);
  });

  it("shows the update icon before the bell only while an update waits, and opens its dialog", async () => {
    const updater = await import("../../src/update/updaterStore");
    const wrapper = await mountBar();
    const group = () => [...wrapper.find(".right-group").element.children].map((e) => e.className);
    expect(group()).toEqual(["notification-center"]);
    fake.reply("plugin:updater|check", { version: "0.8.0", currentVersion: "0.7.5" });
    await updater.checkForUpdate();
    updater.closeUpdateDialog();
    await nextTick();
    expect(group()).toEqual(["update-icon", "notification-center"]);
    await wrapper.find(".update-icon").trigger("click");
    expect(updater.useUpdater().modalOpen.value).toBe(true);
  });
});
