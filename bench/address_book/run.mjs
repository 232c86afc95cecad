// The address book benchmark: `node bench/address_book/run.mjs` (needs ui/node_modules).
// It runs addressBook.bench-run.ts with the page's own test setup (ui/vite.config.ts:
// happy-dom and the Vue plugin) and prints one line per step.
//
// Vue and the page's components run as in the window's bundle, in their
// production builds: the development builds check and warn on every render,
// which the window never pays. Vite itself stays in test mode (its production
// mode stubs the Node modules the test support reads the migrations with).

import { fileURLToPath } from "node:url";

const ui = fileURLToPath(new URL("../../ui/", import.meta.url));
const here = fileURLToPath(new URL(".", import.meta.url));
const { startVitest } = await import(`${ui}node_modules/vitest/dist/node.js`);

/** Compiles the components as for the shipped bundle: templates inlined into their setup, no hot-reload or devtools hooks. */
const productionComponents = {
  name: "bench:production-components",
  enforce: "post",
  configResolved(config) {
    const vue = config.plugins.find((plugin) => plugin.name === "vite:vue");
    vue.api.options = { ...vue.api.options, isProduction: true, devToolsEnabled: false };
  },
  configureServer(server) {
    const vue = server.config.plugins.find((plugin) => plugin.name === "vite:vue");
    vue.api.options = { ...vue.api.options, devServer: undefined };
  },
};

const vitest = await startVitest(
  "test",
  [],
  {
    root: ui,
    dir: here,
    include: ["**/addressBook.bench-run.ts"],
    testTimeout: 600_000,
    watch: false,
    pool: "forks",
    poolOptions: {
      forks: {
        // Vue's packages list their production build first, so it wins over
        // the development build Vitest's own conditions ask for.
        // PROF=DIR writes a CPU profile of the run into DIR.
        execArgv: ["--conditions=production", ...(process.env.PROF ? ["--cpu-prof", `--cpu-prof-dir=${process.env.PROF}`] : [])],
      },
    },
  },
  {
    plugins: [productionComponents],
    resolve: { alias: [{ find: /^vue$/, replacement: `${ui}node_modules/vue/dist/vue.cjs.prod.js` }] },
    server: { fs: { allow: [ui, here] } },
  },
);
await vitest?.close();
process.exit(vitest?.state.getCountOfFailedTests() ? 1 : 0);
