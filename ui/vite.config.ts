/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import vue from "@vitejs/plugin-vue";

export default defineConfig({
  plugins: [vue()],
  // The shell serves the built page from its own scheme root.
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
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
