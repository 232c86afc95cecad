// Pixel tests of both terminal renderers in headless Chromium: canned frames
// are drawn and pixels sampled at known cells, within a small tolerance, so
// the checks hold whatever the font's rasterisation.

import { bundlePixelPage } from "./bundle.mjs";
import * as canned from "./cannedFrames.mjs";
import { launchChromium } from "./launch.mjs";

const TOLERANCE = 4;
const THEME_BACKGROUND = 0x336699;
const CONFIG = {
  font_family: '"DejaVu Sans Mono", monospace',
  font_size: 14,
  line_height: 1.2,
  theme: { background: "#336699", foreground: "#d0d0d0", cursor: canned.CURSOR_COLOR, palette: [] },
};
const CURSOR_STYLES = { block: 0, bar: 1, underline: 2, hollow: 3 };

const rgb = (v) => [(v >> 16) & 255, (v >> 8) & 255, v & 255];
const grey = (v) => [v, v, v];

function checker(renderer) {
  const failures = [];
  let count = 0;
  return {
    expect(name, actual, expected) {
      count++;
      const ok = actual.every((c, i) => Math.abs(c - expected[i]) <= TOLERANCE);
      if (!ok) failures.push(`${renderer}: ${name}: got rgb(${actual}) want rgb(${expected})`);
    },
    report() {
      for (const f of failures) console.log(`FAIL ${f}`);
      console.log(`${renderer}: ${count - failures.length} of ${count} pixel checks passed`);
      return failures.length === 0;
    },
  };
}

async function drawAndSample(page, frame, options, points, selection = null) {
  const rect = { x: 0, y: 0, w: 360, h: 220 };
  await page.evaluate(([f, s, r, o]) => window.tolmoPixel.draw(f, s, r, o), [frame, selection, rect, options]);
  return page.evaluate((p) => window.tolmoPixel.samples(p), points);
}

async function checkRenderer(context, script, kind, fillAtlasPage = false) {
  const page = await context.newPage();
  await page.setContent('<body style="margin:0"><canvas id="c"></canvas></body>');
  await page.addScriptTag({ content: script });
  await page.evaluate(() => document.fonts.ready);
  const m = await page.evaluate(([k, c, f]) => window.tolmoPixel.create(k, c, f), [kind, CONFIG, fillAtlasPage]);
  const W = m.cellWidth;
  const H = m.cellHeight;
  const check = checker(fillAtlasPage ? `${kind} after the atlas grew` : kind);
  if (fillAtlasPage) check.expect("atlas height above one page", [m.atlasHeight > 2048 ? 1 : 0], [1]);
  const centre = (col, row) => [Math.floor(col * W + W / 2), Math.floor(row * H + H / 2)];
  const square = { cursor: "full", cornerRadius: 0, padding: 0 };

  // Colours, faces, lines, the wide cluster and the selection, in one frame.
  const strikeRow = kind === "webgl2" ? Math.ceil(H / 2 - 1) : Math.floor(H / 2);
  const named = [];
  const add = (name, point, expected) => named.push({ name, point, expected });
  for (const [col, bg] of canned.BG_CELLS) add(`background of cell ${col}`, centre(col, 0), rgb(bg));
  for (const [col, , flags, want] of canned.FG_CELLS) add(`glyph of cell ${col} (flags ${flags})`, centre(col, 1), rgb(want));
  for (let col = 0; col < 4; col++) {
    const [x] = centre(col, canned.UNDERLINE_ROW);
    const top = canned.UNDERLINE_ROW * H;
    add(`underline of cell ${col}`, [x, top + H - 2], rgb(canned.UNDERLINE_COLOR));
    add(`above the underline of cell ${col}`, [x, top + H - 4], rgb(canned.DEFAULT_BG));
  }
  for (let col = 5; col < 9; col++) {
    const [x] = centre(col, canned.UNDERLINE_ROW);
    const top = canned.UNDERLINE_ROW * H;
    add(`strikethrough of cell ${col}`, [x, top + strikeRow], rgb(canned.STRIKE_COLOR));
    add(`beside the strikethrough of cell ${col}`, [x, top + strikeRow + 3], rgb(canned.DEFAULT_BG));
  }
  add("left half of the wide cluster", centre(0, canned.WIDE_ROW), rgb(canned.WIDE_FG));
  add("right half of the wide cluster, over its spacer", centre(1, canned.WIDE_ROW), rgb(canned.WIDE_FG));
  add("a spacer with no wide neighbour", centre(4, canned.WIDE_ROW), rgb(canned.WIDE_BG));
  const tint = [120, 160, 255].map((c) => Math.round(c * 0.35));
  for (let col = 2; col <= 5; col++) add(`selected cell ${col}`, centre(col, canned.SELECTION_ROW), tint);
  add("cell before the selection", centre(1, canned.SELECTION_ROW), rgb(canned.DEFAULT_BG));
  add("cell after the selection", centre(6, canned.SELECTION_ROW), rgb(canned.DEFAULT_BG));
  const none = { ...square, cursor: "none" };
  const got = await drawAndSample(page, canned.cannedFrame(0), none, named.map((n) => n.point), canned.SELECTION);
  named.forEach((n, i) => check.expect(n.name, got[i], n.expected));
  const [cursorCentre] = await drawAndSample(page, canned.cannedFrame(0), none, [centre(canned.CURSOR_CELL.x, canned.CURSOR_CELL.y)]);
  check.expect("no cursor in an unfocused pane", cursorCentre, rgb(canned.DEFAULT_BG));

  // Each cursor shape.
  const x = canned.CURSOR_CELL.x * W;
  const y = canned.CURSOR_CELL.y * H;
  const [cx, cy] = centre(canned.CURSOR_CELL.x, canned.CURSOR_CELL.y);
  const white = grey(255);
  const black = rgb(canned.DEFAULT_BG);
  const shapes = {
    block: [["centre", [cx, cy], grey(Math.round(255 * 0.55))]],
    bar: [["left edge", [x + 1, cy], white], ["right of the bar", [x + 6, cy], black]],
    underline: [["bottom row", [cx, y + H - 1], white], ["above the line", [cx, y + H - 6], black], ["centre", [cx, cy], black]],
    hollow: [
      ["left edge", [x, cy], white],
      ["right edge", [x + W - 1, cy], white],
      ["top edge", [cx, y], white],
      ["centre", [cx, cy], black],
    ],
  };
  for (const [shape, probes] of Object.entries(shapes)) {
    const samples = await drawAndSample(page, canned.cannedFrame(CURSOR_STYLES[shape]), square, probes.map((p) => p[1]));
    probes.forEach(([where], i) => check.expect(`${shape} cursor, ${where}`, samples[i], probes[i][2]));
  }

  // A frame that changes one row and moves the cursor: the changed cell and
  // both cursor cells show the new frame, the rows in between stay as drawn.
  const before = canned.cannedFrame(CURSOR_STYLES.block);
  const [blockCursor] = await drawAndSample(page, before, square, [centre(canned.CURSOR_CELL.x, canned.CURSOR_CELL.y)]);
  const after = canned.cannedFrame(CURSOR_STYLES.block);
  after.cells[3] = { ...after.cells[3], bg: 0x00ff00 };
  after.cursor = { ...after.cursor, x: 12 };
  const [changed, kept, oldCursor, newCursor] = await drawAndSample(page, after, square, [
    centre(3, 0), centre(0, 0), centre(canned.CURSOR_CELL.x, canned.CURSOR_CELL.y), centre(12, canned.CURSOR_CELL.y),
  ]);
  check.expect("changed cell after a one-row change", changed, rgb(0x00ff00));
  check.expect("unchanged cell after a one-row change", kept, rgb(canned.BG_CELLS[0][1]));
  check.expect("cell the cursor left", oldCursor, black);
  check.expect("cell the cursor moved to", newCursor, blockCursor);

  // Rounded corners show what the frame was cleared to: the theme background with WebGL2, black with Canvas 2D.
  const rounded = { ...square, cornerRadius: 12 };
  const [corner, inside] = await drawAndSample(page, canned.cannedFrame(0), rounded, [[0, 0], centre(0, 0)]);
  check.expect("outside a rounded corner", corner, kind === "webgl2" ? rgb(THEME_BACKGROUND) : black);
  check.expect("inside a rounded pane", inside, rgb(canned.BG_CELLS[0][1]));

  await page.close();
  return check.report();
}

async function main() {
  const script = await bundlePixelPage();
  const browser = await launchChromium();
  let ok = true;
  try {
    for (const kind of ["webgl2", "2d"]) ok = (await checkRenderer(browser.context, script, kind)) && ok;
    // More glyphs than one atlas page holds: the frame's glyphs are baked on the second page.
    ok = (await checkRenderer(browser.context, script, "webgl2", true)) && ok;
  } finally {
    await browser.close();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((err) => {
  console.error("pixel tests failed to run:", err);
  process.exit(1);
});
