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
    // The suites run side by side with the whole native test run; five
    // seconds per case is too little on a loaded machine.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
