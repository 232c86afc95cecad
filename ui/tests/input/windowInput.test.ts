import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RenderFrame } from "../../src/backend/wireTypes";
import { recordClipboardWrites } from "../support/browserClipboard";
import { FakeShell, flush } from "../support/fakeShell";
import { importTabStore, type TabStore } from "../support/tabStore";

type WindowInput = typeof import("../../src/input/windowInput");
type Controller = typeof import("../../src/app/appController");
type Store = TabStore;

let input: WindowInput;
let controller: Controller;
let store: Store;
let fake: FakeShell;
let remove: () => void;
let nextId: number;
let clipboardWrites: string[];

beforeEach(async () => {
  vi.resetModules();
  nextId = 100;
  clipboardWrites = recordClipboardWrites();
  fake = new FakeShell();
  (await import("../../src/shell")).setShell(fake.asShell());
  fake.on("spawn_tab", () => ++nextId);
  controller = await import("../../src/app/appController");
  store = await importTabStore();
  input = await import("../../src/input/windowInput");
  remove = input.installWindowInput(controller.runAppAction);
});

afterEach(() => remove());

const keydown = (init: KeyboardEventInit, target: EventTarget = window) => {
  const e = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(e);
  return e;
};

function frame(tabId: number): RenderFrame {
  return {
    tab_id: tabId,
    cols: 4,
    rows: 2,
    default_fg: 0,
    default_bg: 0,
    cells: Array.from({ length: 8 }, () => ({ ch: 0x61, fg: 0, bg: 0, flags: 0 })),
    cursor: { x: 0, y: 0, visible: true, style: 0, blinking: false },
    generation: 1,
    title: "",
    viewport_top: 0,
    scrollback_total: 0,
    kitty_flags: 0,
    mouse_tracking: false,
    links: [],
    link_spans: [],
  };
}

describe("window input", () => {
  it("sends keys to the focused terminal and runs page shortcuts instead", async () => {
    await controller.requestNewTab(false);
    keydown({ key: "k", code: "KeyK", ctrlKey: true });
    keydown({ key: "T", code: "KeyT", ctrlKey: true, shiftKey: true });
    await flush();
    expect(fake.callsOf("write_key").map((c) => c.args)).toEqual([
      {
        tabId: 101,
        event: {
          code: "KeyK",
          action: "press",
          utf8: "k",
          unshifted_codepoint: 107,
          shift: false,
          ctrl: true,
          alt: false,
          super_key: false,
          caps_lock: false,
          num_lock: false,
        },
      },
    ]);
    expect(fake.callsOf("spawn_tab")).toHaveLength(2);
  });

  it("routes nothing while a guard holds", async () => {
    await controller.requestNewTab(false);
    const release = input.suspendKeyRoutingWhile(() => true);
    keydown({ key: "x", code: "KeyX" });
    release();
    keydown({ key: "y", code: "KeyY" });
    await flush();
    expect(fake.callsOf("write_key").map((c) => (c.args.event as { utf8: string }).utf8)).toEqual(["y"]);
  });

  it("copies a terminal selection through the web view's clipboard", async () => {
    await controller.requestNewTab(false);
    store.storeFrame(frame(101));
    fake.reply("copy_selection_text", "aaaa");
    keydown({ key: "A", code: "KeyA", ctrlKey: true, shiftKey: true });
    keydown({ key: "C", code: "KeyC", ctrlKey: true, shiftKey: true });
    await flush(10);
    expect(fake.callsOf("copy_selection_text")[0].args).toEqual({ tabId: 101, startCol: 0, startRow: 0, endCol: 3, endRow: 1 });
    expect(clipboardWrites).toEqual(["aaaa"]);
    const { paneInputs } = await import("../../src/terminal/paneInputs");
    expect(paneInputs().selectionOf(101)).toEqual({ start: { col: 0, screenRow: 0 }, end: { col: 3, screenRow: 1 } });
  });

  it("pastes window paste events outside text fields", async () => {
    await controller.requestNewTab(false);
    const paste = new Event("paste", { cancelable: true }) as ClipboardEvent;
    Object.defineProperty(paste, "clipboardData", { value: { getData: () => "ls" } });
    window.dispatchEvent(paste);
    expect(paste.defaultPrevented).toBe(true);
    expect(fake.callsOf("write_paste").map((c) => c.args)).toEqual([{ tabId: 101, bytes: [0x6c, 0x73] }]);
  });

  it("opens the text-field menu and copies from a focused field on the Edit menu", async () => {
    const { contextMenu } = await import("../../src/menus/menuStore");
    const field = document.createElement("input");
    document.body.appendChild(field);
    field.value = "hello";
    field.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true }));
    expect(contextMenu.value?.items.map((i) => i?.text)).toEqual(["Cut", "Copy", "Paste", undefined, "Select All"]);
    field.focus();
    field.setSelectionRange(1, 3);
    input.onEditMenu("copy");
    await flush();
    expect(clipboardWrites).toEqual(["el"]);
    field.remove();
  });

  it("routes no key and no paste to the terminal while a dialog is open, and gives the terminal the focus back", async () => {
    await controller.requestNewTab(false);
    const capture = document.createElement("textarea");
    capture.setAttribute("data-ime-capture", "");
    document.body.appendChild(capture);
    input.setInputSurface({
      canvas: () => null,
      captureArea: () => capture,
      terminalPanes: () => [],
      panePadding: () => 0,
      cellSize: () => ({ width: 8, height: 16 }),
      scheduleDraw: () => {},
    });
    capture.focus();
    const { mount } = await import("@vue/test-utils");
    const ConfirmDialog = (await import("../../src/components/ConfirmDialog.vue")).default;
    const dialog = mount(ConfirmDialog, { props: { open: true, title: "Close tab?" }, attachTo: document.body });
    await flush();
    const panel = document.querySelector<HTMLElement>(".modal-panel")!;
    expect(document.activeElement).toBe(panel);
    keydown({ key: "x", code: "KeyX" }, panel);
    keydown({ key: "Enter", code: "Enter" }, panel);
    keydown({ key: "Escape", code: "Escape" }, panel);
    const paste = new Event("paste", { cancelable: true }) as ClipboardEvent;
    Object.defineProperty(paste, "clipboardData", { value: { getData: () => "ls" } });
    window.dispatchEvent(paste);
    // Tab stays among the dialog's buttons; a focus that escapes is brought back.
    keydown({ key: "Tab", code: "Tab" }, panel);
    expect(document.activeElement?.textContent?.trim()).toBe("Cancel");
    keydown({ key: "Tab", code: "Tab", shiftKey: true }, document.activeElement!);
    expect(document.activeElement?.textContent?.trim()).toBe("Continue");
    capture.focus();
    expect(document.activeElement?.textContent?.trim()).toBe("Continue");
    await flush();
    expect(fake.callsOf("write_key")).toEqual([]);
    expect(fake.callsOf("write_paste")).toEqual([]);
    expect(dialog.emitted()).toEqual({});

    dialog.unmount();
    expect(document.activeElement).toBe(capture);
    keydown({ key: "y", code: "KeyY" }, capture);
    await flush();
    expect(fake.callsOf("write_key").map((c) => (c.args.event as { utf8: string }).utf8)).toEqual(["y"]);
    input.setInputSurface(null);
    capture.remove();
  });

  it("sends a key pressed before a click on another tab to the tab it was typed in", async () => {
    const first = await controller.requestNewTab(false);
    await controller.requestNewTab(false);
    const pointer = new MouseEvent("pointerdown", { bubbles: true });
    Object.defineProperty(pointer, "timeStamp", { value: 500 });
    window.dispatchEvent(pointer);
    store.activateTab(first);
    const early = new KeyboardEvent("keydown", { key: "a", code: "KeyA", bubbles: true, cancelable: true });
    Object.defineProperty(early, "timeStamp", { value: 480 });
    window.dispatchEvent(early);
    const later = new KeyboardEvent("keydown", { key: "b", code: "KeyB", bubbles: true, cancelable: true });
    Object.defineProperty(later, "timeStamp", { value: 520 });
    window.dispatchEvent(later);
    await flush();
    expect(fake.callsOf("write_key").map((c) => [c.args.tabId, (c.args.event as { utf8: string }).utf8])).toEqual([
      [102, "a"],
      [101, "b"],
    ]);
  });

  it("splits beside a pane in its working directory", async () => {
    fake.reply("terminal_cwd", "/srv/app");
    const tab = await controller.requestNewTab(false);
    await controller.splitBesidePane(101, "h", true);
    expect(fake.callsOf("spawn_tab")[1].args).toMatchObject({ args: { cwd: "/srv/app" } });
    const { getWorkspace } = await import("../../src/layout/workspaceRegistry");
    const { leaves } = await import("../../src/layout/tree");
    expect(leaves(getWorkspace(tab)!.root).map((l) => l.tabId)).toEqual([102, 101]);
  });
});
