// The page side of the render benchmark: a 200 × 50 frame drawn by either
// renderer, and frame intake with its acknowledgement through a stand-in shell.

import { onRender } from "../../../ui/src/app/appController";
import { openTerminalTab } from "../../../ui/src/stores/tabs/openTabs";
import { Canvas2dRenderer } from "../../../ui/src/terminal/canvasRenderer";
import { WebGl2Renderer } from "../../../ui/src/terminal/webglRenderer";
import { FakeShell } from "../../../ui/tests/support/fakeShell";

const CONFIG = {
  font_family: '"DejaVu Sans Mono", monospace',
  font_size: 14,
  line_height: 1.2,
  theme: { background: "#1e1e2e", foreground: "#cdd6f4", cursor: "#f5e0dc", palette: [] },
};

/** A busy screen: every cell a printable character, colours changing along the row; `shift` moves the characters. */
export function busyFrame(tabId, cols, rows, generation, shift = 0) {
  const cells = new Array(cols * rows);
  for (let i = 0; i < cells.length; i++) {
    const ch = 33 + ((i + shift) % 94);
    cells[i] = { ch, fg: 0x808080 + ((i * 2654435761) & 0x7f7f7f), bg: i % 7 === 0 ? 0x303030 : 0x1e1e2e, flags: i % 11 === 0 ? 1 : 0 };
  }
  return {
    tab_id: tabId, cols, rows, default_fg: 0xcdd6f4, default_bg: 0x1e1e2e, cells,
    cursor: { x: 0, y: rows - 1, visible: true, style: 0, blinking: false }, generation, title: "bench",
    viewport_top: 0, scrollback_total: rows, kitty_flags: 0, mouse_tracking: false, links: [], link_spans: [],
  };
}

/**
 * Two frames a redraw alternates between: for "full" every row differs, for
 * "row" only one row in the middle (a line being typed into), as the page
 * sees output arrive.
 */
function alternatingFrames(change, cols, rows) {
  const a = busyFrame(1, cols, rows, 1);
  if (change === "full") return [a, busyFrame(1, cols, rows, 2, 1)];
  const b = busyFrame(1, cols, rows, 2);
  const row = Math.floor(rows / 2);
  for (let col = 0; col < cols; col++) {
    const i = row * cols + col;
    b.cells[i] = { ...b.cells[i], ch: 33 + ((i + 1) % 94) };
  }
  return [a, b];
}

/** Mean milliseconds per run over `iterations` runs, timed as a whole: the page's clock may be coarse. */
function meanTime(iterations, run) {
  const t0 = performance.now();
  for (let i = 0; i < iterations; i++) run(i);
  return (performance.now() - t0) / iterations;
}

function benchDraw(kind, iterations, change = "full") {
  const canvas = document.createElement("canvas");
  document.body.replaceChildren(canvas);
  const renderer = kind === "webgl2" ? new WebGl2Renderer(canvas, CONFIG) : new Canvas2dRenderer(canvas, CONFIG);
  const frames = alternatingFrames(change, 200, 50);
  const frame = frames[0];
  const rect = { x: 0, y: 0, w: (200 * renderer.m.cellWidth) / renderer.m.dpr, h: (50 * renderer.m.cellHeight) / renderer.m.dpr };
  renderer.resize(rect.w, rect.h, 200, 50);
  const gl = kind === "webgl2" ? canvas.getContext("webgl2") : null;
  const pixel = new Uint8Array(4);
  const submit = (i) => {
    renderer.beginFrame();
    renderer.renderInto(frames[i % 2], null, rect, { cursor: "full", cornerRadius: 0, padding: 0 });
    renderer.endFrame();
  };
  // Reading one pixel back waits until the GPU (here: software GL) has finished the draw.
  const finish = () => {
    if (gl) gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    else canvas.getContext("2d").getImageData(0, 0, 1, 1);
  };
  for (let i = 0; i < 6; i++) {
    submit(i); // glyphs baked, atlas uploaded
    finish();
  }
  const total = meanTime(iterations, (i) => {
    submit(i + 1);
    finish();
  });
  const fill = renderer.fillInstances ? meanTime(iterations, () => renderer.fillInstances(frame)) : 0;
  finish();
  renderer.dispose();
  return { fill, total, device: [canvas.width, canvas.height] };
}

async function benchIntake(iterations) {
  const shell = new FakeShell();
  shell.install();
  shell.on("spawn_tab", () => 1);
  await openTerminalTab(200, 50, 16, 34);
  const payloads = Array.from({ length: iterations }, (_, g) => JSON.stringify(busyFrame(1, 200, 50, g + 1)));
  // 200 × 50 = 10,000 cells per frame.
  const perFrame = meanTime(iterations, (i) => onRender(JSON.parse(payloads[i])));
  return { perFrame, acks: shell.callsOf("ack_render").length };
}

window.tolmoBench = { benchDraw, benchIntake };
