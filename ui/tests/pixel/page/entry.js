// The page side of the pixel tests: draws a frame with either renderer on the
// page's canvas and keeps the pixels for sampling.

import { Canvas2dRenderer } from "../../../src/terminal/canvas_renderer";
import { WebGl2Renderer } from "../../../src/terminal/webgl_renderer";

let renderer = null;
let canvas = null;
let pixels = null;

function create(kind, config) {
  canvas = document.getElementById("c");
  renderer = kind === "webgl2" ? new WebGl2Renderer(canvas, config) : new Canvas2dRenderer(canvas, config);
  return { cellWidth: renderer.m.cellWidth, cellHeight: renderer.m.cellHeight, dpr: renderer.m.dpr };
}

function draw(frame, selection, rect, options) {
  renderer.resize(rect.w, rect.h, frame.cols, frame.rows);
  renderer.beginFrame();
  renderer.renderInto(frame, selection, rect, options);
  renderer.endFrame();
  // Copy now: a WebGL drawing buffer is not kept once the page composites.
  const copy = document.createElement("canvas");
  copy.width = canvas.width;
  copy.height = canvas.height;
  const ctx = copy.getContext("2d");
  ctx.drawImage(canvas, 0, 0);
  pixels = ctx.getImageData(0, 0, copy.width, copy.height);
}

function pixelAt(x, y) {
  const o = (y * pixels.width + x) * 4;
  return [pixels.data[o], pixels.data[o + 1], pixels.data[o + 2]];
}

window.tolmoPixel = { create, draw, pixelAt, samples: (points) => points.map(([x, y]) => pixelAt(x, y)) };
