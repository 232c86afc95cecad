import { mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { recordClipboardWrites } from "./support/browserClipboard";
import { FakeShell, flush } from "./support/fakeShell";
import { makeFrame } from "./support/frames";
import { importTabStore, type TabStore } from "./support/tabStore";

// The test DOM draws nothing: the view draws with renderers that draw nothing.
vi.mock("../src/terminal/rendererChoice", async (original) => {
  class Blank {
    resize() {}
    beginFrame() {}
    renderInto() {}
    endFrame() {}
    updateTheme() {}
    dispose() {}
  }
  const real = await original<typeof import("../src/terminal/rendererChoice")>();
  return { ...real, realRenderers: { webgl2: () => new Blank(), canvas2d: () => new Blank() } };
});

type Store = TabStore;

const HOST = { left: 10, top: 20, width: 640, height: 408 };
// 8 px wide from the measured "M", 14 px font at line height 1.2 rounds to 17 px.
const CELL = { width: 8, height: 17 };
const PANE = 101;

let fake: FakeShell;
let store: Store;
let wrapper: VueWrapper;
let clipboardWrites: string[];

beforeEach(async () => {
  vi.resetModules();
  clipboardWrites = recordClipboardWrites();
  fake = new FakeShell();
  (await import("../src/shell")).setShell(fake.asShell());
  fake.on("spawn_tab", () => PANE);
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(
    () => ({ font: "", textBaseline: "", measureText: () => ({ width: CELL.width, actualBoundingBoxAscent: 10 }) }) as never,
  );
  const rect = { ...HOST, x: HOST.left, y: HOST.top, right: HOST.left + HOST.width, bottom: HOST.top + HOST.height };
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue({ ...rect, toJSON: () => rect } as DOMRect);
  vi.stubGlobal("ResizeObserver", class { observe() {} disconnect() {} });
  store = await importTabStore();
  await store.openTerminalTab(80, 24, CELL.width, CELL.height);
  // As in the main window, which builds its surface at once.
  (await import("../src/views/terminal/surfaceDemand")).wantSurface();
  const TerminalView = (await import("../src/views/terminal/TerminalView.vue")).default;
  const theme = { background: "#000", foreground: "#fff", cursor: "#fff", palette: [] };
  wrapper = mount(TerminalView, {
    props: { config: { font_family: "m", font_size: 14, line_height: 1.2, theme } as never },
    attachTo: document.body,
  });
});

afterEach(() => {
  wrapper.unmount();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

// The canvas the window shows, as a pointer finds it.
const canvas = () => wrapper.find("#terminal-canvas").element;

/** Page coordinates of the middle of a cell of the one pane (no padding around a sole pane). */
function at(col: number, row: number): { clientX: number; clientY: number } {
  return { clientX: HOST.left + (col + 0.5) * CELL.width, clientY: HOST.top + (row + 0.5) * CELL.height };
}

function fire(target: EventTarget, type: string, init: MouseEventInit): MouseEvent {
  const e = new MouseEvent(type, { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(e);
  return e;
}

describe("terminal view input", () => {
  it("selects by a drag on the canvas and copies the selection through the web view's clipboard", async () => {
    store.storeFrame(makeFrame({ tab_id: PANE, cols: 80, rows: 24, text: ["hello world"] }));
    fake.reply("copy_selection_text", "hello");
    fire(canvas(), "mousedown", { button: 0, ...at(0, 0) });
    fire(window, "mousemove", { button: 0, ...at(4, 0) });
    fire(window, "mouseup", { button: 0, ...at(4, 0) });
    await flush(10);
    expect(fake.callsOf("copy_selection_text").map((c) => c.args)).toEqual([
      { tabId: PANE, startCol: 0, startRow: 0, endCol: 4, endRow: 0 },
    ]);
    expect(clipboardWrites).toEqual(["hello"]);
    expect(document.activeElement).toBe(wrapper.find("textarea").element);
  });

  it("reports presses to a mouse-tracking program and scrolls its pane by the wheel", async () => {
    store.storeFrame(makeFrame({ tab_id: PANE, cols: 80, rows: 24, mouse_tracking: true }));
    fire(canvas(), "mousedown", { button: 0, ...at(3, 2) });
    fire(window, "mousemove", { button: 0, ...at(5, 2) });
    fire(window, "mouseup", { button: 0, ...at(5, 2) });
    const wheel = new WheelEvent("wheel", { bubbles: true, cancelable: true, deltaY: 2 * CELL.height });
    // jsdom's wheel event leaves out the pointer position.
    const { clientX, clientY } = at(6, 1);
    Object.defineProperties(wheel, { clientX: { value: clientX }, clientY: { value: clientY } });
    canvas().dispatchEvent(wheel);
    await flush(10);
    expect(fake.callsOf("write_mouse").map((c) => [(c.args.ev as { action: string }).action, c.args.ev])).toEqual([
      ["press", expect.objectContaining({ button: 0, col: 3, row: 2 })],
      ["motion", expect.objectContaining({ button: 0, col: 5, row: 2 })],
      ["release", expect.objectContaining({ button: 0, col: 5, row: 2 })],
    ]);
    expect(fake.callsOf("wheel_scroll").map((c) => c.args)).toEqual([{ tabId: PANE, rows: 2, col: 6, row: 1 }]);
    expect(wheel.defaultPrevented).toBe(true);
    expect(fake.callsOf("copy_selection_text")).toEqual([]);
  });

  it("opens the terminal menu on a right click, with Copy Link over a link", async () => {
    const { contextMenu } = await import("../src/menus/menuStore");
    const url = "https://example.org/x";
    store.storeFrame(makeFrame({ tab_id: PANE, cols: 80, rows: 24, text: [url] }));
    const e = fire(canvas(), "contextmenu", { button: 2, ...at(2, 0) });
    expect(e.defaultPrevented).toBe(true);
    expect(contextMenu.value?.items.map((i) => i?.text)).toEqual([
      "Copy Link", undefined, "Copy", "Paste", undefined, "Split", undefined, "Move to New Tab", "Close Terminal",
    ]);
    contextMenu.value!.items[0]!.action!();
    await flush();
    expect(clipboardWrites).toEqual([url]);
  });

  it("shows no terminal menu on the Home tab", async () => {
    const { contextMenu } = await import("../src/menus/menuStore");
    store.storeFrame(makeFrame({ tab_id: PANE, cols: 80, rows: 24 }));
    store.activateTab(0);
    const e = fire(canvas(), "contextmenu", { button: 2, ...at(2, 0) });
    expect(e.defaultPrevented).toBe(true);
    expect(contextMenu.value).toBeNull();
  });

  it.each([
    ["an OSC 8 file link", "terminal", "file:///etc/hosts", "osc8", ["file:///etc/hosts"]],
    ["a web address in the text", "terminal", "https://example.org/", "regex", ["https://example.org/"]],
    ["an OSC 8 file link", "ssh", "file:///etc/hosts", "osc8", []],
    ["an OSC 8 web link", "ssh", "https://example.org/", "osc8", ["https://example.org/"]],
  ])("Ctrl+click on %s in a %s pane", async (_name, kind, url, source, opened) => {
    let pane = PANE;
    if (kind === "ssh") {
      pane = 202;
      fake.on("connect_ssh_host", () => pane);
      await store.openSshTab({ disable_sftp: false } as never, 80, 24, CELL.width, CELL.height, 3, "web");
      await flush();
    }
    const frame =
      source === "osc8"
        ? makeFrame({ tab_id: pane, cols: 80, rows: 24, text: ["see here"], links: [url], spans: [{ row: 0, c0: 4, c1: 7, link: 0 }] })
        : makeFrame({ tab_id: pane, cols: 80, rows: 24, text: [url] });
    store.storeFrame(frame);
    const e = fire(canvas(), "mousedown", { button: 0, ctrlKey: true, ...at(5, 0) });
    await flush();
    expect(e.defaultPrevented).toBe(true);
    expect(fake.callsOf("local_open").map((c) => c.args.path)).toEqual(opened);
  });
});

describe("a panel's close button", () => {
  it("closes the window when the panel was its last pane", async () => {
    store.closeTab(store.tabStoreView.activeId.value);
    store.openPanelTab({ kind: "git" });
    await flush(10);
    expect(fake.closed).toBe(0);
    wrapper.get("button.pane-close[title='Close panel']").trigger("click");
    await flush(10);
    expect(store.tabStoreView.terminals.value).toEqual([]);
    expect(fake.closed).toBe(1);
  });
});
