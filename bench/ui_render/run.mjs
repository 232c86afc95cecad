// Render benchmark: `node bench/ui_render/run.mjs` (needs ui/node_modules and
// Debian's chromium). Prints the median time of drawing a 200 × 50 frame with
// each renderer in headless Chromium on software GL, and of frame intake plus
// acknowledgement for one 10,000-cell frame (JSON parse included).

import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";

const UI_ROOT = fileURLToPath(new URL("../../ui/", import.meta.url));
const requireFromUi = createRequire(UI_ROOT);
const { build } = await import(requireFromUi.resolve("vite"));
const { launchChromium } = await import(new URL("../../ui/tests/pixel/launch.mjs", import.meta.url));

async function bundle() {
  const result = await build({
    root: UI_ROOT,
    configFile: false,
    logLevel: "silent",
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: {
      write: false,
      minify: false,
      lib: { entry: fileURLToPath(new URL("./page/entry.js", import.meta.url)), formats: ["iife"], name: "TolmoBench" },
    },
  });
  return (Array.isArray(result) ? result[0] : result).output.find((c) => c.type === "chunk").code;
}

const script = await bundle();
const browser = await launchChromium();
try {
  const page = await browser.context.newPage();
  page.on("pageerror", (err) => console.error("page error:", err.message));
  await page.setViewportSize({ width: 1700, height: 900 });
  // A routed origin (nothing leaves the machine), so the page has Web Storage.
  await page.route("http://bench.tolmo.invalid/", (route) =>
    route.fulfill({ contentType: "text/html", body: '<body style="margin:0"><canvas id="c"></canvas></body>' }),
  );
  await page.goto("http://bench.tolmo.invalid/");
  await page.addScriptTag({ content: script });
  for (const kind of ["webgl2", "2d"]) {
    const r = await page.evaluate((k) => window.tolmoBench.benchDraw(k, 50), kind);
    console.log(
      `draw 200x50 ${kind} on ${r.device.join("x")} device px: ${r.total.toFixed(2)} ms finished, ` +
        `${r.submit.toFixed(2)} ms to lay out and submit (medians of 50)`,
    );
  }
  const intake = await page.evaluate(() => window.tolmoBench.benchIntake(50));
  console.log(`intake + ack, 10k cells: ${intake.perFrame.toFixed(3)} ms per frame (median of 50, ${intake.acks} acks)`);
} finally {
  await browser.close();
}
