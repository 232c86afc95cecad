// Render benchmark in headless Chromium (software GL): `node bench/ui_render/run.mjs`.
// Needs ui/node_modules and Debian's chromium. Prints the mean time of
// drawing a 200 × 50 frame with each renderer, and of frame intake plus
// acknowledgement for one 10,000-cell frame (JSON parse included).
// bench/ui_render/webkit.mjs measures the same in WebKitGTK under Xvfb.

import { bundleBenchPage, formatDraw, formatIntake } from "./bundle.mjs";

const { launchChromium } = await import(new URL("../../ui/tests/pixel/launch.mjs", import.meta.url));

const script = await bundleBenchPage();
const browser = await launchChromium();
try {
  const page = await browser.context.newPage();
  page.on("pageerror", (err) => console.error("page error:", err.message));
  await page.setViewportSize({ width: 1700, height: 900 });
  // A routed origin (nothing leaves the machine), so the page has Web Storage.
  await page.route("http://bench.tolmo.invalid/", (route) =>
    route.fulfill({ contentType: "text/html", body: '<body style="margin:0"></body>' }),
  );
  await page.goto("http://bench.tolmo.invalid/");
  await page.addScriptTag({ content: script });
  for (const kind of ["webgl2", "2d"]) {
    for (const change of ["full", "row"]) {
      const r = await page.evaluate(([k, c]) => window.tolmoBench.benchDraw(k, 50, c), [kind, change]);
      console.log(formatDraw("chromium", kind, change, r));
    }
  }
  console.log(formatIntake("chromium", await page.evaluate(() => window.tolmoBench.benchIntake(50))));
} finally {
  await browser.close();
}
