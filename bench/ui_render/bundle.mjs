// Bundles the benchmark page's script with the page's own sources, as one classic script.

import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const UI_ROOT = fileURLToPath(new URL("../../ui/", import.meta.url));

export async function bundleBenchPage() {
  const { build } = await import(createRequire(UI_ROOT).resolve("vite"));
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

export function formatDraw(engine, kind, change, r) {
  const what = change === "row" ? "one changed row" : "full redraw";
  return (
    `${engine}: draw 200x50 ${kind}, ${what}, on ${r.device.join("x")} device px: ${r.total.toFixed(2)} ms until finished` +
    (r.fill ? `, of which ${r.fill.toFixed(2)} ms laying out the cells` : "") +
    " (mean of 50)"
  );
}

export function formatIntake(engine, r) {
  return `${engine}: intake + ack, 10k cells: ${r.perFrame.toFixed(3)} ms per frame (mean of 50, ${r.acks} acks)`;
}
