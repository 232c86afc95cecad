// The address book at a size people reach: 5,000 hosts in 500 groups (chains
// nested 10 deep) plus one chain of 8,000 groups, arriving by sync on an empty
// device, then the Home view drawn and the palette searched. Each step prints
// its wall time, the longest task and the longest turn of Node's event loop
// (every task due at once, see `taskBoundary`).
//
// The database is a real SQLite (sql.js) with the project's migrations; every
// SQL reply arrives as its own task, as the shell's replies do, so a step
// that awaits between statements lets the loop run as it would in the window.
// SQLite runs in the backend there, not on the page's thread, so the time
// sql.js spends here is taken off the stall it falls into.

import { it } from "vitest";
import { createApp } from "vue";
import { emptySyncDocument, type SyncDocument } from "../../ui/src/sync/syncDocument";
import { groupEntry, hostEntry } from "../../ui/tests/support/syncEntries";
import { MemoryDav, enableSync, openSyncPage, type SyncPage } from "../../ui/tests/support/syncPage";
import { TEST_CONFIG } from "../../ui/tests/support/testConfig";

const HOSTS = 5_000;
const CHAINS = 50;
const CHAIN_DEPTH = 10;
const DEEP_CHAIN = 8_000;
const QUERY = "web-42";

/** Milliseconds spent inside sql.js so far. */
let sqlMs = 0;

/**
 * Tasks as the window runs them: every timer and immediate callback with the
 * microtasks after it, up to the start of the next callback. Node runs every
 * due callback in one turn of its loop, where a browser runs each as its own
 * task and may draw between them, so a task is the window's unit of stall.
 */
const tasks = { start: 0, sqlAtStart: 0, longest: 0 };
function taskBoundary(): void {
  const now = performance.now();
  tasks.longest = Math.max(tasks.longest, now - tasks.start - (sqlMs - tasks.sqlAtStart));
  tasks.start = now;
  tasks.sqlAtStart = sqlMs;
}
for (const name of ["setTimeout", "setImmediate"] as const) {
  const schedule = globalThis[name] as (fn: (...args: unknown[]) => void, ...rest: unknown[]) => unknown;
  (globalThis as Record<string, unknown>)[name] = (fn: (...args: unknown[]) => void, ...rest: unknown[]) =>
    schedule((...args: unknown[]) => {
      taskBoundary();
      fn(...args);
    }, ...rest);
}

const nextTask = () => new Promise<void>((resolve) => setImmediate(resolve));

/** The longest turn of the event loop and the longest task while `work` runs. */
async function measure(name: string, work: () => Promise<void>): Promise<void> {
  let longest = 0;
  let last = performance.now();
  let sqlAtLast = sqlMs;
  let running = true;
  const tick = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last - (sqlMs - sqlAtLast));
    last = now;
    sqlAtLast = sqlMs;
    if (running) setImmediate(tick);
  };
  setImmediate(tick);
  const start = performance.now();
  Object.assign(tasks, { start, sqlAtStart: sqlMs, longest: 0 });
  await work();
  running = false;
  taskBoundary();
  const wall = performance.now() - start;
  longest = Math.max(longest, performance.now() - last - (sqlMs - sqlAtLast));
  console.log(
    `${name.padEnd(34)} wall ${wall.toFixed(0).padStart(6)} ms   longest task ${tasks.longest.toFixed(1).padStart(6)} ms   longest loop turn ${longest.toFixed(1).padStart(6)} ms`,
  );
}

function largeDocument(): SyncDocument {
  const doc = emptySyncDocument();
  const groupIds: string[] = [];
  for (let chain = 0; chain < CHAINS; chain++) {
    let parent: string | null = null;
    for (let level = 0; level < CHAIN_DEPTH; level++) {
      const id = `g-${chain}-${level}`;
      doc.groups[id] = groupEntry({ label: `group ${chain}.${level}`, parent });
      groupIds.push(id);
      parent = id;
    }
  }
  let parent: string | null = null;
  for (let level = 0; level < DEEP_CHAIN; level++) {
    const id = `deep-${level}`;
    doc.groups[id] = groupEntry({ label: `deep ${level}`, parent });
    parent = id;
  }
  for (let i = 0; i < HOSTS; i++) {
    doc.hosts[`h-${i}`] = hostEntry({
      label: `web-${i}`,
      hostname: `web-${i}.example.net`,
      group: groupIds[i % groupIds.length],
      forwards: i % 10 === 0 ? [{ kind: "local", bind_host: "127.0.0.1", bind_port: 8000 + (i % 1000), target_host: "db", target_port: 5432, enabled: true }] : [],
    });
  }
  return doc;
}

async function timedSql<T>(run: () => Promise<T>): Promise<T> {
  const started = performance.now();
  const pending = run();
  sqlMs += performance.now() - started;
  return pending;
}

/** Delays every SQL reply by one task, as replies over the shell's bridge arrive. */
function repliesAsTasks(page: SyncPage): void {
  const sql = page.fake.sql!;
  page.fake.sql = {
    ...sql,
    execute: async (...args) => {
      const out = await timedSql(() => sql.execute(...args));
      await nextTask();
      return out;
    },
    select: async (...args) => {
      const out = await timedSql(() => sql.select(...args));
      await nextTask();
      return out as never;
    },
  };
}

it("address book at size", async () => {
  // Vue's development build registers its hot-reload runtime; the window's build has none.
  if ("__VUE_HMR_RUNTIME__" in globalThis) throw new Error("the benchmark runs Vue's development build, not the window's");
  const dav = new MemoryDav();
  dav.write(JSON.stringify(largeDocument()));
  const page = await openSyncPage(dav.command);
  repliesAsTasks(page);
  (await import("../../ui/src/shell")).setShell(page.fake.asShell());
  await page.db.openDb();
  page.fake.reply("get_config", TEST_CONFIG).reply("default_terminal_config", TEST_CONFIG);
  await enableSync(page);
  const engine = new page.engine.SyncEngine();
  console.log(`document: ${HOSTS} hosts, ${CHAINS * CHAIN_DEPTH} groups ${CHAIN_DEPTH} deep, a chain of ${DEEP_CHAIN}; ${(dav.data!.length / 1e6).toFixed(1)} MB`);

  await measure("sync: pull, merge, apply, push", () => engine.syncNow());
  if (engine.status.lastSyncError) throw new Error(`sync failed: ${engine.status.lastSyncError}`);

  const HomeView = (await import("../../ui/src/views/home/HomeView.vue")).default;
  // Only a window of the cards is drawn; each drawn card says how many hosts
  // the list holds. Looking at the first card costs next to nothing; a live
  // collection (getElementsByTagName) is walked again after every change in
  // happy-dom and would cost the page a stall per look.
  const firstCard = () => document.querySelector(".host-cards")?.firstElementChild ?? null;
  const cards = () => firstCard()?.parentElement?.childElementCount ?? 0;
  const listed = () => Number(firstCard()?.getAttribute("aria-setsize") ?? 0);
  // Mounted as the page mounts its views (a test mount would wrap every component).
  const root = document.body.appendChild(document.createElement("div"));
  await measure("Home view: first cards drawn", async () => {
    createApp(HomeView).mount(root);
    while (cards() === 0) await nextTask();
  });
  await measure("Home view: every host listed", async () => {
    while (listed() < HOSTS) await new Promise((resolve) => setTimeout(resolve, 500));
  });

  const { hostCommands } = await import("../../ui/src/palette/hostCommands");
  const { visibleRows } = await import("../../ui/src/palette/paletteScore");
  const commands = await hostCommands();
  await measure("palette: search the hosts", async () => {
    for (let end = 1; end <= QUERY.length; end++) {
      visibleRows(commands, QUERY.slice(0, end));
      await nextTask();
    }
  });
});
