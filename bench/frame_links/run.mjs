// A spinner redrawn on a screen of links, as the page takes its frames:
// `node bench/frame_links/run.mjs [renderFrameText.ts]` (needs ui/node_modules).
// An 80 x 24 screen whose first 1,800 cells each carry their own 2,000-byte
// link, and one cell at the bottom right that changes with every frame. Prints
// the payload size and the mean time of a frame's intake (frameFromText, then
// its cells read as a draw reads them) for the screen without links, with every
// link listed (what a frame carried before their text was bounded) and with
// the links the backend lists now, within its bound on link text.
// The optional argument names another build of the frame reader, to measure
// an older one against the same frames.

import { fileURLToPath } from "node:url";

const ui = fileURLToPath(new URL("../../ui/", import.meta.url));
const reader = process.argv[2] ?? `${ui}src/backend/renderFrameText.ts`;
const { build } = await import(`${ui}node_modules/esbuild/lib/main.js`);
const bundled = await build({ entryPoints: [reader], bundle: true, format: "esm", write: false, platform: "node" });
const { frameFromText } = await import(
  "data:text/javascript;base64," + Buffer.from(bundled.outputFiles[0].text).toString("base64")
);

const COLS = 80;
const ROWS = 24;
const LINKED = 1800;
const LINK_BYTES = 2000;
const MOST_LINK_TEXT_BYTES = 256 * 1024; // the backend's bound (src/tab/render_frame_writer.h)
const FRAMES = 200;
const FACES = "|/-\\";

const link = (i) => `https://links.test/${i}/`.padEnd(LINK_BYTES, "x");

/** One frame's text in the backend's form, keys in its order. */
function frameText(generation, linkCount) {
  const cells = [];
  for (let i = 0; i < COLS * ROWS; i++) {
    const ch = i === COLS * ROWS - 1 ? FACES.codePointAt(generation % 4) : i < LINKED ? 0x78 : 0;
    cells.push({ ch, fg: 16777215, bg: 0, flags: 0 });
  }
  const links = Array.from({ length: linkCount }, (_, i) => link(i));
  const spans = links.map((_, i) => ({ row: Math.floor(i / COLS), c0: i % COLS, c1: i % COLS, link: i }));
  return JSON.stringify({
    tab_id: 1, cols: COLS, rows: ROWS, default_fg: 16777215, default_bg: 0, cells,
    cursor: { x: COLS - 1, y: ROWS - 1, visible: true, style: 0, blinking: false }, generation, title: "spinner",
    viewport_top: 0, scrollback_total: ROWS, kitty_flags: 0, mouse_tracking: false, links, link_spans: spans,
  });
}

function measure(name, linkCount) {
  const texts = Array.from({ length: FRAMES }, (_, g) => frameText(g + 1, linkCount));
  const take = (text) => frameFromText(text).cells.length;
  for (const text of texts.slice(0, 20)) take(text); // warm up
  const started = performance.now();
  for (const text of texts) take(text);
  const ms = (performance.now() - started) / FRAMES;
  console.log(`${name.padEnd(34)} ${(texts[0].length / 1024).toFixed(0).padStart(6)} KiB  ${ms.toFixed(3)} ms per frame`);
}

console.log(`frame reader: ${reader}`);
measure("no links", 0);
measure(`every link (${LINKED})`, LINKED);
measure(`links within the bound (${Math.floor(MOST_LINK_TEXT_BYTES / LINK_BYTES)})`, Math.floor(MOST_LINK_TEXT_BYTES / LINK_BYTES));
