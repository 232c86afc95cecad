/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import vue from "@vitejs/plugin-vue";

export default defineConfig({
  plugins: [vue()],
  // Every component is written with the Composition API and nothing debugs
  // the built page, so Vue's code for the Options API and for its devtools
  // stays out of the script.
  define: {
    __VUE_OPTIONS_API__: "false",
    __VUE_PROD_DEVTOOLS__: "false",
    __VUE_PROD_HYDRATION_MISMATCH_DETAILS__: "false",
  },
  // Texts such as "…" and "—" are written as \u escapes, so the script is
  // pure ASCII: WebKit then keeps its source as 8-bit text, which it neither
  // converts to UTF-16 nor lexes in the slower 16-bit path, and the page's
  // start waits less for the parse of its one script.
  esbuild: { charset: "ascii" },
  // The shell serves the built page from its own scheme root.
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // One script and no chunks: nothing is ever preloaded as a module.
    modulePreload: { polyfill: false },
    // The browsers of 2025's widely available baseline (WebKitGTK 2.4x is
    // past Safari 16): modern syntax stays as written instead of being
    // lowered for 2020's browsers, Vite 6's default.
    target: ["chrome107", "edge107", "firefox104", "safari16"],
  },
  test: {
    environment: "happy-dom",
    include: ["tests/**/*.test.ts"],
    restoreMocks: true,
    setupFiles: ["tests/support/isolation.ts"],
    // The suites run side by side with the whole native test run, on
    // machines that may be busy with other work: a case or a hook that
    // imports the page's module graph again can take tens of seconds there.
    // These limits only end a hang; ctest bounds the whole run.
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
