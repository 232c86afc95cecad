// Bundles the pixel page's script with the page's own sources, as one classic script.

import { fileURLToPath } from "node:url";
import { build } from "vite";

const UI_ROOT = fileURLToPath(new URL("../..", import.meta.url));

export async function bundlePixelPage() {
  const result = await build({
    root: UI_ROOT,
    configFile: false,
    logLevel: "silent",
    build: {
      write: false,
      minify: false,
      lib: { entry: fileURLToPath(new URL("./page/entry.js", import.meta.url)), formats: ["iife"], name: "TolmoPixelPage" },
    },
  });
  const output = (Array.isArray(result) ? result[0] : result).output;
  return output.find((chunk) => chunk.type === "chunk").code;
}
