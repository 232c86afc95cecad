// The address book benchmark: `node bench/address_book/run.mjs` (needs ui/node_modules).
// It runs addressBook.bench-run.ts with the page's own test setup (ui/vite.config.ts:
// happy-dom and the Vue plugin) and prints one line per step.

import { fileURLToPath } from "node:url";

const ui = fileURLToPath(new URL("../../ui/", import.meta.url));
const here = fileURLToPath(new URL(".", import.meta.url));
const { startVitest } = await import(`${ui}node_modules/vitest/dist/node.js`);

const vitest = await startVitest(
  "test",
  [],
  {
    root: ui,
    dir: here,
    include: ["**/addressBook.bench-run.ts"],
    testTimeout: 600_000,
    watch: false,
    // PROF=DIR writes a CPU profile of the run into DIR.
    pool: "forks",
    poolOptions: { forks: { execArgv: process.env.PROF ? ["--cpu-prof", `--cpu-prof-dir=${process.env.PROF}`] : [] } },
  },
  { server: { fs: { allow: [ui, here] } } },
);
await vitest?.close();
process.exit(vitest?.state.getCountOfFailedTests() ? 1 : 0);
