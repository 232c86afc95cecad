// The page side of the pixel tests: draws a frame with either renderer on the
// page's canvas and keeps the pixels for sampling.

import { Canvas2dRenderer } from "../../../src/terminal/canvasRenderer";
import { WebGl2Renderer } from "../../../src/terminal/webglRenderer";

let renderer = null;
let canvas = null;
let pixels = null;

/** With `fillAtlasPage`, one atlas page of other glyphs is baked first, so the frame's glyphs land on the next. */
function create(kind, config, fillAtlasPage = false) {
  canvas = document.getElementById("c");
  renderer = kind === "webgl2" ? new WebGl2Renderer(canvas, config) : new Canvas2dRenderer(canvas, config);
  if (fillAtlasPage) {
    const { cellWidth, cellHeight } = renderer.m;
    const perPage = Math.floor((2048 + 1) / (cellWidth + 1)) * Math.floor((2048 + 1) / (cellHeight + 1));
    for (let i = 0; i <= perPage; i++) renderer.atlas.get(0xe000 + i, 0);
  }
  return {
    cellWidth: renderer.m.cellWidth,
    cellHeight: renderer.m.cellHeight,
    dpr: renderer.m.dpr,
    atlasHeight: renderer.atlas?.height ?? 0,
  };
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
