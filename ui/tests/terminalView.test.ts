import { mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, flush } from "./support/fakeShell";
import { makeFrame } from "./support/frames";
import { importTabStore } from "./support/tabStore";

let fake: FakeShell;

beforeEach(async () => {
  vi.resetModules();
  fake = new FakeShell();
  (await import("../src/shell")).setShell(fake.asShell());
  fake.on("spawn_tab", () => 101);
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("terminal scroll bar", () => {
  async function mountFor(frame: ReturnType<typeof makeFrame> | null) {
    const store = await importTabStore();
    await store.openTerminalTab(80, 24, 8, 17);
    if (frame) store.storeFrame(frame);
    const Scrollbar = (await import("../src/components/Scrollbar.vue")).default;
    const TerminalScrollbar = (await import("../src/views/terminal/TerminalScrollbar.vue")).default;
    const wrapper = mount(TerminalScrollbar, { props: { tabId: 101, rect: { x: 0, y: 0, w: 640, h: 400 } } });
    return { wrapper, bar: () => wrapper.findComponent(Scrollbar) };
  }

  it("follows the frame and scrolls by the difference to the target", async () => {
    const { bar } = await mountFor(makeFrame({ tab_id: 101, cols: 80, rows: 24, viewport_top: 976, scrollback_total: 1000 }));
    expect(bar().props()).toMatchObject({ position: 976, viewportSize: 24, range: 976 });
    bar().vm.$emit("scrollTo", 0);
    bar().vm.$emit("scrollTo", 976);
    bar().vm.$emit("pageBy", -1);
    bar().vm.$emit("pageBy", 1);
    await flush();
    expect(fake.callsOf("scroll_tab").map((c) => c.args.kind)).toEqual([
      { kind: "delta", delta: -976 },
      { kind: "page_up" },
      { kind: "page_down" },
    ]);
  });

  it("has no range without a frame", async () => {
    const { bar } = await mountFor(null);
    expect(bar().props()).toMatchObject({ position: 0, viewportSize: 0, range: 0 });
  });
});

describe("drop zones over the canvas", () => {
  it("finds the pane under the point and refuses the dragged pane itself and its workspace", async () => {
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(
      () => ({ font: "", textBaseline: "", measureText: () => ({ width: 8, actualBoundingBoxAscent: 10 }) }) as never,
    );
    const store = await importTabStore();
    const surface = await import("../src/terminal/surface");
    const tab = await store.openTerminalTab(80, 24, 8, 17);
    const rect = { width: 400, height: 200, left: 10, top: 20, right: 410, bottom: 220 } as DOMRect;
    const host = document.createElement("div");
    const canvas = document.createElement("canvas");
    host.getBoundingClientRect = canvas.getBoundingClientRect = () => rect;
    const renderer = { resize() {}, beginFrame() {}, renderInto() {}, endFrame() {}, updateTheme() {}, dispose() {} };
    const theme = { background: "#000", foreground: "#fff", cursor: "#fff", palette: [] };
    surface.attachSurface(
      { canvases: { quick: canvas, gl: document.createElement("canvas") }, host, ime: document.createElement("textarea"), config: { font_family: "m", font_size: 14, line_height: 1.2, theme } },
      { webgl2: () => renderer, canvas2d: () => renderer },
    );
    surface.relayout(tab);
    // 30 % across, half way down the one pane (canvas at 10, 20).
    expect(surface.hitTestPaneDrop(10 + 120, 20 + 100, 999)).toEqual({
      slotId: tab, targetPaneTabId: 101, dir: "h", placeDraggedFirst: true, highlight: { x: 0, y: 0, w: 200, h: 200 },
    });
    expect(surface.hitTestPaneDrop(10 + 120, 20 + 100, 101)).toBeNull();
    expect(surface.hitTestPaneDrop(10 + 120, 20 + 100, tab)).toBeNull();
    expect(surface.hitTestPaneDrop(5, 5, 999)).toBeNull();
    surface.showDropHighlight(10 + 200, 20 + 160, 999);
    expect(surface.dropHighlight.value).toEqual({ x: 0, y: 100, w: 400, h: 100 });
    surface.showDropHighlight(0, 0, 999);
    expect(surface.dropHighlight.value).toEqual({ x: 0, y: 100, w: 400, h: 100 });
    expect(surface.isOverTerminalArea(410, 220)).toBe(true);
    store.activateTab(0);
    expect(surface.isOverTerminalArea(100, 100)).toBe(false);
    surface.detachSurface();
  });
});

describe("the first terminal picture", () => {
  it("lets the work waiting for it start only in a task after the next animation frame", async () => {
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(
      () => ({ font: "", textBaseline: "", measureText: () => ({ width: 8, actualBoundingBoxAscent: 10 }) }) as never,
    );
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
    const store = await importTabStore();
    const surface = await import("../src/terminal/surface");
    const { rememberFrame } = await import("../src/stores/tabs/paneFrames");
    const tab = await store.openTerminalTab(80, 24, 8, 17);
    const host = document.createElement("div");
    const canvas = document.createElement("canvas");
    host.getBoundingClientRect = canvas.getBoundingClientRect = () =>
      ({ width: 400, height: 200, left: 0, top: 0, right: 400, bottom: 200 }) as DOMRect;
    const drawn: number[] = [];
    const renderer = {
      resize() {}, beginFrame() {}, renderInto: (f: { tab_id: number }) => drawn.push(f.tab_id), endFrame() {},
      updateTheme() {}, dispose() {},
    };
    const theme = { background: "#000", foreground: "#fff", cursor: "#fff", palette: [] };
    surface.attachSurface(
      { canvases: { quick: canvas, gl: document.createElement("canvas") }, host, ime: document.createElement("textarea"), config: { font_family: "m", font_size: 14, line_height: 1.2, theme } },
      { webgl2: () => renderer, canvas2d: () => renderer },
    );
    surface.relayout(tab);
    rememberFrame(makeFrame({ tab_id: 101, text: ["$"] }));
    surface.drawNow();
    expect(drawn).toEqual([101]);
    await flush();
    // Drawn, but not yet on screen: that takes this animation frame's rendering update.
    expect(surface.terminalShown.value).toBe(false);
    while (frames.length > 0) frames.shift()!(0);
    expect(surface.terminalShown.value).toBe(false);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(surface.terminalShown.value).toBe(true);
    surface.detachSurface();
  });
});
