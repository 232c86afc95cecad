// Which renderer draws a window's terminals, and when. Canvas 2D is ready at
// once, so it draws the first picture; the WebGL2 renderer, whose context and
// programs take a hundred milliseconds and more on a software GL, is built on
// a canvas of its own once that picture is on screen, and takes over.

import { Canvas2dRenderer } from "./canvasRenderer";
import type { TerminalConfig, TerminalRenderer } from "./renderer";
import { WebGl2Renderer } from "./webglRenderer";

export type RendererFactory = (canvas: HTMLCanvasElement, config: TerminalConfig) => TerminalRenderer;

export interface RendererFactories {
  webgl2: RendererFactory;
  canvas2d: RendererFactory;
}

export const realRenderers: RendererFactories = {
  webgl2: (canvas, config) => new WebGl2Renderer(canvas, config),
  canvas2d: (canvas, config) => new Canvas2dRenderer(canvas, config),
};

/** The two canvases a window's terminals are drawn on: the first picture's, and WebGL2's after it. */
export type CanvasKind = "quick" | "gl";

/** The address's `?renderer=2d` keeps Canvas 2D for good. */
export function wantsCanvas2dOnly(): boolean {
  return new URLSearchParams(window.location.search).get("renderer") === "2d";
}

/** The WebGL2 renderer on its own canvas, or null (with a warning) where it cannot be had. */
export function upgradedRenderer(canvas: HTMLCanvasElement, config: TerminalConfig, factories: RendererFactories): TerminalRenderer | null {
  try {
    return factories.webgl2(canvas, config);
  } catch (err) {
    console.warn("WebGL renderer failed, falling back to Canvas2D:", err);
    return null;
  }
}
