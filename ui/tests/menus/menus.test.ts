import { mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defineComponent, h, nextTick } from "vue";
import ActionMenu from "../../src/menus/ActionMenu.vue";
import FloatingMenu from "../../src/menus/FloatingMenu.vue";
import { clampMenu, fitSubmenuHeight, placeSubmenu } from "../../src/menus/menuPlacement";
import {
  closeContextMenu,
  contextMenu,
  openContextMenu,
  openMenuAtPointer,
  trackPointer,
  type MenuItem,
} from "../../src/menus/menuStore";
import { terminalMenuEntries, type TerminalMenuContext } from "../../src/menus/terminalContextMenu";
import { textFieldMenu } from "../../src/menus/textFieldMenu";
import { copyFromField, cutFromField, pasteIntoField, selectAllInField } from "../../src/menus/textFieldOps";
import type { ClipboardAccess } from "../../src/input/clipboard";

afterEach(() => closeContextMenu());

describe("menu store", () => {
  it("replaces a shown menu and opens pointer menus where the pointer last pressed", () => {
    const stop = trackPointer();
    openContextMenu(1, 2, [{ text: "a" }]);
    window.dispatchEvent(new MouseEvent("pointerdown", { clientX: 40, clientY: 50 }));
    const run = () => {};
    openMenuAtPointer([{ text: "Open", action: run }, null, { text: "Delete", enabled: false, danger: true }]);
    expect(contextMenu.value).toEqual({
      x: 40,
      y: 50,
      items: [{ text: "Open", action: run, disabled: false }, null, { text: "Delete", disabled: true, danger: true }],
    });
    stop();
  });
});

describe("menu placement", () => {
  const win = { width: 1000, height: 700 };
  it.each([
    { x: 980, y: 100, panel: { width: 180, height: 200 }, to: { x: 812, y: 100 } },
    { x: 2, y: 690, panel: { width: 180, height: 200 }, to: { x: 8, y: 492 } },
    { x: 300, y: 300, panel: { width: 180, height: 0 }, to: { x: 300, y: 300 } },
  ])("($x, $y) → $to", ({ x, y, panel, to }) => {
    expect(clampMenu(x, y, panel, win)).toEqual(to);
  });

  it("flips a submenu that would cross the right edge and lifts one past the bottom", () => {
    expect(placeSubmenu({ left: 100, right: 280, top: 50 }, 1000)).toEqual({ x: 278, y: 50, flip: false });
    expect(placeSubmenu({ left: 700, right: 880, top: 50 }, 1000)).toEqual({ x: 522, y: 50, flip: true });
    expect(fitSubmenuHeight({ x: 0, y: 600, flip: false }, 200, 700)).toEqual({ x: 0, y: 492, flip: false });
    expect(fitSubmenuHeight({ x: 0, y: 100, flip: false }, 200, 700)).toEqual({ x: 0, y: 100, flip: false });
  });
});

describe("FloatingMenu", () => {
  let wrapper: ReturnType<typeof mount>;
  beforeEach(() => {
    wrapper = mount(FloatingMenu, { attachTo: document.body });
  });
  afterEach(() => wrapper.unmount());

  const entries = () => [...document.querySelectorAll<HTMLElement>(".fm-panel:not(.fm-submenu) .fm-item")];

  it("keeps a menu opened near the right edge 8 pixels inside", async () => {
    openContextMenu(window.innerWidth - 20, 10, [{ text: "a" }]);
    await new Promise((resolve) => setTimeout(resolve));
    const panel = document.querySelector<HTMLElement>(".fm-panel")!;
    expect(panel.style.left).toBe(`${window.innerWidth - 180 - 8}px`);
  });

  it("runs an entry and closes; disabled entries and submenu parents do nothing", async () => {
    const ran: string[] = [];
    openContextMenu(10, 10, [
      { text: "Off", disabled: true, action: () => ran.push("off") },
      { text: "Split", submenu: [{ text: "Left", action: () => ran.push("left") }], action: () => ran.push("split") },
      null,
      { text: "Go", action: () => ran.push("go") },
    ]);
    await nextTick();
    expect(document.querySelectorAll(".fm-separator")).toHaveLength(1);
    entries()[0].click();
    entries()[1].click();
    expect(contextMenu.value).not.toBeNull();
    entries()[1].dispatchEvent(new MouseEvent("mouseenter"));
    await nextTick();
    await nextTick();
    const sub = document.querySelector<HTMLElement>(".fm-submenu .fm-item")!;
    expect(sub.textContent).toContain("Left");
    expect(entries()[1].classList.contains("open")).toBe(true);
    sub.click();
    expect(ran).toEqual(["left"]);
    expect(contextMenu.value).toBeNull();
  });

  it("runs hover callbacks as the hovered entry changes and on close", async () => {
    const calls: string[] = [];
    const item = (text: string): MenuItem => ({
      text,
      onHover: () => calls.push(`enter ${text}`),
      onLeave: () => calls.push(`leave ${text}`),
    });
    openContextMenu(10, 10, [item("a"), item("b")]);
    await nextTick();
    entries()[0].dispatchEvent(new MouseEvent("mouseenter"));
    entries()[0].dispatchEvent(new MouseEvent("mouseenter"));
    entries()[1].dispatchEvent(new MouseEvent("mouseenter"));
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", cancelable: true }));
    expect(calls).toEqual(["enter a", "leave a", "enter b", "leave b"]);
    expect(contextMenu.value).toBeNull();
  });

  it.each([
    ["a wheel anywhere", () => window.dispatchEvent(new WheelEvent("wheel"))],
    ["a press outside", () => document.body.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true }))],
    ["a resize", () => window.dispatchEvent(new Event("resize"))],
    ["losing focus", () => window.dispatchEvent(new Event("blur"))],
  ])("closes on %s", async (_name, act) => {
    openContextMenu(10, 10, [{ text: "a" }]);
    await nextTick();
    act();
    expect(contextMenu.value).toBeNull();
  });

  it("stays open for a press inside", async () => {
    openContextMenu(10, 10, [{ text: "a" }]);
    await nextTick();
    entries()[0].dispatchEvent(new MouseEvent("pointerdown", { bubbles: true }));
    expect(contextMenu.value).not.toBeNull();
  });
});

function fakeClipboard(text = "", fail = false) {
  const written: string[] = [];
  const clipboard: ClipboardAccess = {
    readText: async () => {
      if (fail) throw new Error("no clipboard");
      return text;
    },
    readImage: async () => null,
    writeText: async (t) => {
      if (fail) throw new Error("no clipboard");
      written.push(await t);
    },
  };
  return { clipboard, written };
}

function fieldWith(value: string, start: number, end: number): HTMLInputElement {
  const input = document.createElement("input");
  document.body.appendChild(input);
  input.value = value;
  input.setSelectionRange(start, end);
  return input;
}

describe("text field operations", () => {
  it("cuts the selection, leaves the caret at its start and tells bound state", async () => {
    const field = fieldWith("abcdef", 2, 4);
    const seen: string[] = [];
    field.addEventListener("input", () => seen.push(field.value));
    const { clipboard, written } = fakeClipboard();
    await cutFromField(field, clipboard);
    expect(written).toEqual(["cd"]);
    expect([field.value, field.selectionStart, field.selectionEnd]).toEqual(["abef", 2, 2]);
    expect(seen).toEqual(["abef"]);
    expect(document.activeElement).toBe(field);
    field.remove();
  });

  it("keeps the text when the clipboard write fails", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const field = fieldWith("abcdef", 2, 4);
    await cutFromField(field, fakeClipboard("", true).clipboard);
    expect(field.value).toBe("abcdef");
    expect(errors.mock.calls[0][0]).toBe("clipboard write failed:");
    field.remove();
  });

  it("pastes over the selection and puts the caret after the text", async () => {
    const field = fieldWith("abcdef", 1, 3);
    await pasteIntoField(field, fakeClipboard("XY").clipboard);
    expect([field.value, field.selectionStart]).toEqual(["aXYdef", 3]);
    await pasteIntoField(field, fakeClipboard("").clipboard);
    expect(field.value).toBe("aXYdef");
    field.remove();
  });

  it("copies only a selection and selects all", async () => {
    const field = fieldWith("abc", 1, 1);
    const { clipboard, written } = fakeClipboard();
    expect(await copyFromField(field, clipboard)).toBe(false);
    selectAllInField(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 3]);
    await copyFromField(field, clipboard);
    expect(written).toEqual(["abc"]);
    field.remove();
  });

  it("offers every entry disabled in an empty read-only field", () => {
    const field = fieldWith("", 0, 0);
    field.readOnly = true;
    const event = new MouseEvent("contextmenu", { clientX: 5, clientY: 6, cancelable: true });
    textFieldMenu(event, field);
    expect(event.defaultPrevented).toBe(true);
    const items = contextMenu.value!.items;
    expect(items.map((i) => i && [i.text, i.disabled])).toEqual([
      ["Cut", true],
      ["Copy", true],
      ["Paste", true],
      null,
      ["Select All", true],
    ]);
    field.remove();
  });
});

describe("terminal menu", () => {
  function context(over: Partial<TerminalMenuContext> = {}) {
    const calls: unknown[][] = [];
    const ctx: TerminalMenuContext = {
      linkUnderPointer: () => null,
      rememberContextLink: (url) => calls.push(["remember", url]),
      copyContextLink: () => calls.push(["copyLink"]),
      focusedTerminalId: () => 3,
      hasSelection: () => false,
      copySelection: () => calls.push(["copy"]),
      pasteToTerminal: (pane) => calls.push(["paste", pane]),
      activeWorkspacePaneCount: () => 1,
      splitBesidePane: (pane, dir, first) => calls.push(["split", pane, dir, first]),
      moveToNewTab: (pane) => calls.push(["move", pane]),
      closePane: (pane) => calls.push(["close", pane]),
      ...over,
    };
    return { ctx, calls };
  }
  const click = new MouseEvent("contextmenu");
  const texts = (items: ReturnType<typeof terminalMenuEntries>) => items.map((i) => i && i.text);

  it("offers a single pane's entries with Move to New Tab disabled", () => {
    const { ctx, calls } = context();
    const items = terminalMenuEntries(click, 7, ctx);
    expect(texts(items)).toEqual(["Copy", "Paste", null, "Split", null, "Move to New Tab", "Close Terminal"]);
    expect(items[0]!.disabled).toBe(true);
    expect(items[5]!.disabled).toBe(true);
    items[1]!.action!();
    expect(calls).toEqual([["remember", null], ["paste", 7]]);
  });

  it("splits left of the clicked pane and copies a link under the pointer", () => {
    const { ctx, calls } = context({ linkUnderPointer: () => "https://x.test", activeWorkspacePaneCount: () => 2 });
    const items = terminalMenuEntries(click, 7, ctx);
    expect(texts(items).slice(0, 2)).toEqual(["Copy Link", null]);
    const split = items.find((i) => i?.text === "Split")!;
    expect(texts(split.submenu!)).toEqual(["Right", "Left", "Down", "Up"]);
    split.submenu![1]!.action!();
    items[0]!.action!();
    expect(calls).toEqual([["remember", "https://x.test"], ["split", 7, "h", true], ["copyLink"]]);
    expect(items.find((i) => i?.text === "Move to New Tab")!.disabled).toBe(false);
  });

  it("falls back to the focused pane and leaves out pane entries off a workspace", () => {
    const { ctx } = context({ activeWorkspacePaneCount: () => null });
    expect(texts(terminalMenuEntries(click, null, ctx))).toEqual(["Copy", "Paste"]);
  });
});

describe("ActionMenu", () => {
  it("opens below its trigger and closes on a press outside, Escape or its content", async () => {
    const Host = defineComponent(() => () =>
      h(ActionMenu, null, { default: ({ close }: { close: () => void }) => h("button", { class: "inner", onClick: close }, "x") }),
    );
    const wrapper = mount(Host, { attachTo: document.body });
    const trigger = wrapper.get("button.am-trigger");
    expect(trigger.attributes("aria-haspopup")).toBe("menu");
    expect(trigger.attributes("title")).toBe("More actions");
    await trigger.trigger("click");
    expect(trigger.attributes("aria-expanded")).toBe("true");
    await wrapper.get(".inner").trigger("click");
    expect(wrapper.find("[role=menu]").exists()).toBe(false);
    await trigger.trigger("click");
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", cancelable: true }));
    await nextTick();
    expect(wrapper.find("[role=menu]").exists()).toBe(false);
    await trigger.trigger("click");
    document.body.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true }));
    await nextTick();
    expect(wrapper.find("[role=menu]").exists()).toBe(false);
    wrapper.unmount();
  });

  it("builds its panel's transition only once opened, and animates the first opening as every later one", async () => {
    const Host = defineComponent(() => () => h(ActionMenu, null, { default: () => h("span", "x") }));
    const wrapper = mount(Host, { attachTo: document.body, global: { stubs: { transition: false } } });
    expect(wrapper.findComponent({ name: "BaseTransition" }).exists()).toBe(false);
    const entering = async () => {
      await wrapper.get("button.am-trigger").trigger("click");
      return wrapper.get("[role=menu]").classes();
    };
    expect(await entering()).toContain("pop-enter-active");
    await wrapper.get("button.am-trigger").trigger("click");
    await vi.waitFor(() => expect(wrapper.find("[role=menu]").exists()).toBe(false), { timeout: 30_000 });
    expect(await entering()).toContain("pop-enter-active");
    wrapper.unmount();
  });
});

describe("the Escape that closes a menu", () => {
  // The window's key routing listens in the bubble phase and sends what reaches it to the shell.
  const escapeReachingTheWindow = () => {
    const routed = vi.fn();
    window.addEventListener("keydown", routed);
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    window.removeEventListener("keydown", routed);
    return routed.mock.calls.length > 0;
  };

  it("goes no further than the context menu, and Escape without a menu goes on", async () => {
    const wrapper = mount(FloatingMenu, { attachTo: document.body });
    openContextMenu(10, 10, [{ text: "a" }]);
    await nextTick();
    expect(escapeReachingTheWindow()).toBe(false);
    expect(contextMenu.value).toBeNull();
    await nextTick();
    expect(escapeReachingTheWindow()).toBe(true);
    wrapper.unmount();
  });

  it("goes no further than an action menu", async () => {
    const wrapper = mount(ActionMenu, { attachTo: document.body, slots: { default: () => h("span", "x") } });
    await wrapper.get("button.am-trigger").trigger("click");
    expect(escapeReachingTheWindow()).toBe(false);
    await nextTick();
    expect(wrapper.find("[role=menu]").exists()).toBe(false);
    expect(escapeReachingTheWindow()).toBe(true);
    wrapper.unmount();
  });
});
