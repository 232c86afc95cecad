import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RenderFrame, Theme } from "../src/backend/wireTypes";
import type { PaneDrawOptions, PaneRect, TerminalRenderer, ViewportSelection } from "../src/terminal/renderer";
import { FakeShell, flush } from "./support/fakeShell";
import { makeFrame } from "./support/frames";
import { importTabStore, type TabStore } from "./support/tabStore";

type Store = TabStore;
type Surface = typeof import("../src/terminal/surface");
type Controller = typeof import("../src/app/appController");

let store: Store;
let surface: Surface;
let controller: Controller;
let fake: FakeShell;
let nextId: number;
let animationFrames: FrameRequestCallback[];

interface Drawn {
  frame: RenderFrame;
  selection: ViewportSelection | null;
  rect: PaneRect;
  options: PaneDrawOptions;
}

class RecordingRenderer implements TerminalRenderer {
  passes: Drawn[][] = [];
  sizes: number[][] = [];
  themes: Theme[] = [];
  disposed = false;
  resize(w: number, h: number, cols: number, rows: number) {
    this.sizes.push([w, h, cols, rows]);
  }
  beginFrame() {
    this.passes.push([]);
  }
  renderInto(frame: RenderFrame, selection: ViewportSelection | null, rect: PaneRect, options: PaneDrawOptions) {
    this.passes[this.passes.length - 1].push({ frame, selection, rect, options });
  }
  endFrame() {}
  updateTheme(theme: Theme) {
    this.themes.push(theme);
  }
  dispose() {
    this.disposed = true;
  }
}

const theme = { background: "#000000", foreground: "#ffffff", cursor: "#ffffff", palette: [] };
const config = { font_family: "Mono", font_size: 14, line_height: 1.2, theme };

function fakeMeasurer() {
  return { font: "", textBaseline: "alphabetic", measureText: () => ({ width: 8.4, actualBoundingBoxAscent: 10 }) };
}

function attach(
  size: { w: number; h: number },
  webgl?: () => TerminalRenderer,
  canvases = { quick: document.createElement("canvas"), gl: document.createElement("canvas") },
): RecordingRenderer {
  const renderer = new RecordingRenderer();
  const host = document.createElement("div");
  host.getBoundingClientRect = () => ({ width: size.w, height: size.h, left: 0, top: 0, right: size.w, bottom: size.h }) as DOMRect;
  canvases.quick.getBoundingClientRect = canvases.gl.getBoundingClientRect = host.getBoundingClientRect;
  surface.attachSurface(
    { canvases, ime: document.createElement("textarea"), host, config },
    { webgl2: webgl ?? (() => renderer), canvas2d: () => renderer },
  );
  return renderer;
}

/** Draws a first frame of tab 101 and runs what follows its picture on screen. */
async function showFirstPicture(tab: number): Promise<void> {
  surface.relayout(tab);
  controller.onRender(makeFrame({ tab_id: 101, generation: 1 }));
  await flush();
  surface.drawNow();
  runAnimationFrames();
  await new Promise((resolve) => setTimeout(resolve, 0));
}

function runAnimationFrames(): void {
  for (const cb of animationFrames.splice(0)) cb(0);
}

beforeEach(async () => {
  vi.resetModules();
  nextId = 100;
  animationFrames = [];
  vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => animationFrames.push(cb));
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(() => fakeMeasurer() as never);
  document.body.style.background = "";
  fake = new FakeShell();
  (await import("../src/shell")).setShell(fake.asShell());
  fake.on("spawn_tab", () => ++nextId);
  store = await importTabStore();
  surface = await import("../src/terminal/surface");
  controller = await import("../src/app/appController");
});

afterEach(() => {
  surface.detachSurface();
  vi.unstubAllGlobals();
});

describe("frame intake", () => {
  it("stores the frame, then sets the page background, then acknowledges", async () => {
    await store.openTerminalTab(80, 24, 8, 17);
    const seen: string[] = [];
    fake.on("ack_render", (args) => {
      seen.push(`ack ${args.generation}: stored ${store.latestFrame(101)?.generation}, body ${document.body.style.background}`);
    });
    attach({ w: 640, h: 340 });
    controller.onRender(makeFrame({ tab_id: 101, generation: 7, default_bg: 0x102030 }));
    await flush();
    expect(seen).toEqual(["ack 7: stored 7, body #102030"]);
  });

  it("acknowledges two frames at once and draws the second at the next animation frame", async () => {
    const tab = await store.openTerminalTab(80, 24, 8, 17);
    const renderer = attach({ w: 640, h: 340 });
    surface.relayout(tab);
    const drawsBefore = renderer.passes.length;
    controller.onRender(makeFrame({ tab_id: 101, generation: 1, title: "one" }));
    controller.onRender(makeFrame({ tab_id: 101, generation: 2, title: "two" }));
    await flush();
    expect(fake.callsOf("ack_render").map((c) => c.args.generation)).toEqual([1, 2]);
    surface.scheduleDraw();
    surface.scheduleDraw();
    expect(animationFrames).toHaveLength(1);
    runAnimationFrames();
    const last = renderer.passes.slice(drawsBefore);
    expect(last).toHaveLength(1);
    expect(last[0].map((d) => d.frame.generation)).toEqual([2]);
    expect(last[0][0].options).toEqual({ cursor: "full", cornerRadius: 0, padding: 0 });
  });

  it("acknowledges a frame of a tab this window does not hold and only takes its background", async () => {
    controller.onRender(makeFrame({ tab_id: 55, generation: 3, default_bg: 0xabcdef }));
    await flush();
    expect(fake.callsOf("ack_render").map((c) => c.args)).toEqual([{ tabId: 55, generation: 3 }]);
    expect(store.latestFrame(55)).toBeUndefined();
  });

  it("keeps a frame of an inactive tab without a redraw signal, and updates its title", async () => {
    const first = await store.openTerminalTab(80, 24, 8, 17);
    await store.openTerminalTab(80, 24, 8, 17);
    const seq = store.tabStoreView.renderSeq.value;
    controller.onRender(makeFrame({ tab_id: 101, generation: 4, title: "vim" }));
    expect(store.tabStoreView.renderSeq.value).toBe(seq);
    expect(store.latestFrame(101)?.generation).toBe(4);
    expect(store.tabStoreView.tabs.value.find((t) => t.id === first)?.title).toBe("vim");
  });
});

describe("terminal surface", () => {
  it("sizes each pane from the drawn cell and pads split panes", async () => {
    const tab = await store.openTerminalTab(80, 24, 8, 17);
    attach({ w: 806, h: 340 });
    surface.relayout(tab);
    expect(fake.callsOf("resize_tab").at(-1)?.args).toEqual({ tabId: 101, cols: 100, rows: 20, cellWidthPx: 8, cellHeightPx: 17 });
    const other = await store.openTerminalTab(80, 24, 8, 17);
    store.mergeTabInto(other, tab, 101, "h", false);
    fake.calls = [];
    surface.relayout(tab);
    // (806 - 6) / 2 = 400 px per pane, minus 12 px of padding: 48 columns of 8 px; 328 / 17 = 19 rows.
    expect(fake.callsOf("resize_tab").map((c) => [c.args.tabId, c.args.cols, c.args.rows])).toEqual([
      [101, 48, 19],
      [102, 48, 19],
    ]);
    expect(surface.hostGridSize()).toEqual({ cols: 100, rows: 20, w: 806, h: 340 });
  });

  it("draws the first picture with Canvas 2D, then hands over to WebGL2 on its own canvas once it is on screen", async () => {
    const tab = await store.openTerminalTab(80, 24, 8, 17);
    const canvases = { quick: document.createElement("canvas"), gl: document.createElement("canvas") };
    const gl = new RecordingRenderer();
    const webgl = vi.fn((..._args: unknown[]) => gl);
    const quick = attach({ w: 640, h: 340 }, webgl, canvases);
    const theme2 = { ...theme, background: "#203040" };
    surface.updateTheme(theme2);
    surface.relayout(tab);
    controller.onRender(makeFrame({ tab_id: 101, generation: 1 }));
    await flush();
    surface.drawNow();
    expect(quick.passes.at(-1)?.map((d) => d.frame.generation)).toEqual([1]);
    expect(surface.liveCanvas.value).toBe("quick");
    expect(surface.inputSurface.canvas()).toBe(canvases.quick);
    // The picture reaches the screen in this rendering update; WebGL2 is built in a task after it.
    runAnimationFrames();
    expect(webgl).not.toHaveBeenCalled();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(webgl).toHaveBeenCalledTimes(1);
    expect(webgl.mock.calls[0][0]).toBe(canvases.gl);
    expect(gl.themes).toEqual([theme2]);
    expect(gl.sizes).toEqual([[640, 340, 80, 20]]);
    expect(gl.passes.map((pass) => pass.map((d) => d.frame.generation))).toEqual([[1]]);
    expect(quick.disposed).toBe(true);
    expect(canvases.quick.width).toBe(0);
    expect(surface.liveCanvas.value).toBe("gl");
    expect(surface.inputSurface.canvas()).toBe(canvases.gl);
    const quickPasses = quick.passes.length;
    surface.drawNow();
    expect(quick.passes).toHaveLength(quickPasses);
    expect(gl.passes).toHaveLength(2);
  });

  it("goes on drawing with Canvas 2D when WebGL2 cannot be had", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const tab = await store.openTerminalTab(80, 24, 8, 17);
    const renderer = attach({ w: 100, h: 100 }, () => {
      throw new Error("WebGL2 not available");
    });
    await showFirstPicture(tab);
    expect(warn).toHaveBeenCalledWith("WebGL renderer failed, falling back to Canvas2D:", expect.any(Error));
    expect(surface.liveCanvas.value).toBe("quick");
    const passes = renderer.passes.length;
    surface.drawNow();
    expect(renderer.passes).toHaveLength(passes + 1);
    expect(renderer.disposed).toBe(false);
  });

  it("keeps Canvas 2D for good when the address asks for it", async () => {
    const tab = await store.openTerminalTab(80, 24, 8, 17);
    const webgl = vi.fn(() => new RecordingRenderer());
    history.replaceState(null, "", "?renderer=2d");
    try {
      attach({ w: 100, h: 100 }, webgl);
    } finally {
      history.replaceState(null, "", "/");
    }
    await showFirstPicture(tab);
    expect(webgl).not.toHaveBeenCalled();
    expect(surface.liveCanvas.value).toBe("quick");
  });

  it("sets the page background only when the colour changes", () => {
    const set = vi.spyOn(document.body.style, "background", "set");
    surface.setBodyBackground(0x0000ff);
    surface.setBodyBackground(0x0000ff);
    surface.setBodyBackground(0x000001);
    expect(set.mock.calls.map((c) => c[0])).toEqual(["#0000ff", "#000001"]);
  });
});
