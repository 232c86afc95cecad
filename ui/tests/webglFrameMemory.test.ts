import { afterEach, describe, expect, it, vi } from "vitest";
import type { TerminalConfig } from "../src/terminal/renderer";
import { makeFrame } from "./support/frames";

// The test DOM has neither a 2D canvas to measure with nor WebGL: the cell and the atlas are stood in for.
vi.mock("../src/terminal/cellMetrics", () => ({
  measureCellMetrics: () => ({ cellWidth: 8, cellHeight: 16, baseline: 12, dpr: 1 }),
  devicePixelRatioOf: () => 1,
}));
vi.mock("../src/terminal/glyphAtlas", () => ({
  GlyphAtlas: class {
    width = 2048;
    height = 2048;
  },
}));

const { WebGl2Renderer } = await import("../src/terminal/webglRenderer");

/** A WebGL2 context that answers every call and records the textures given storage. */
function fakeGl() {
  const storage: number[][] = [];
  const gl = new Proxy({} as Record<string, unknown>, {
    get(_target, name) {
      if (name === "texStorage2D") return (...args: number[]) => storage.push(args.slice(3, 5));
      if (name === "getParameter") return () => 4096;
      if (name === "getExtension") return () => null;
      return () => ({});
    },
  });
  return { gl, storage };
}

function rendererWith(gl: unknown) {
  const canvas = { width: 640, height: 408, style: {}, getContext: () => gl } as unknown as HTMLCanvasElement;
  const config = { font_family: "monospace", font_size: 13, line_height: 1.2, theme: { cursor: "#ffffff", background: "#000000" } };
  return new WebGl2Renderer(canvas, config as unknown as TerminalConfig);
}

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));
const KEEPER = [2048, 2048];

afterEach(() => vi.restoreAllMocks());

describe("the renderer's heap keeper", () => {
  it("is made in a task of its own after the first frame that drew a pane, not while the renderer is built", async () => {
    // The pane's own drawing is not what this is about.
    vi.spyOn(WebGl2Renderer.prototype as unknown as { drawPane: () => void }, "drawPane").mockImplementation(() => {});
    const { gl, storage } = fakeGl();
    const renderer = rendererWith(gl);
    expect(storage).not.toContainEqual(KEEPER);

    renderer.beginFrame();
    renderer.endFrame();
    await nextTask();
    expect(storage).not.toContainEqual(KEEPER);

    const rect = { x: 0, y: 0, w: 640, h: 408 };
    renderer.beginFrame();
    renderer.renderInto(makeFrame({ text: ["$"] }), null, rect, { cursor: "full", cornerRadius: 0, padding: 0 });
    renderer.endFrame();
    expect(storage).not.toContainEqual(KEEPER);
    await nextTask();
    expect(storage.filter((s) => s[0] === 2048 && s[1] === 2048)).toHaveLength(1);

    renderer.beginFrame();
    renderer.renderInto(makeFrame({ text: ["$ "] }), null, rect, { cursor: "full", cornerRadius: 0, padding: 0 });
    renderer.endFrame();
    await nextTask();
    expect(storage.filter((s) => s[0] === 2048 && s[1] === 2048)).toHaveLength(1);
  });

  it("is not made once the renderer has been disposed", async () => {
    vi.spyOn(WebGl2Renderer.prototype as unknown as { drawPane: () => void }, "drawPane").mockImplementation(() => {});
    const { gl, storage } = fakeGl();
    const renderer = rendererWith(gl);
    renderer.beginFrame();
    renderer.renderInto(makeFrame({ text: ["$"] }), null, { x: 0, y: 0, w: 640, h: 408 }, { cursor: "full", cornerRadius: 0, padding: 0 });
    renderer.endFrame();
    renderer.dispose();
    await nextTask();
    expect(storage).not.toContainEqual(KEEPER);
  });
});
