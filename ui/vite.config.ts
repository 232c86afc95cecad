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
