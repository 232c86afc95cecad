import { beforeEach, describe, expect, it, vi } from "vitest";
import type { HostInput } from "../../src/data/addressBookRecords";
import { FakeShell, flush } from "../support/fakeShell";
import { SqliteBridge, TEST_DB_URL } from "../support/sqliteBridge";
import { importTabStore } from "../support/tabStore";

type Registry = typeof import("../../src/files/paneSftpRegistry");
let registry: Registry;
let disposers: typeof import("../../src/stores/paneDisposers");
let held: typeof import("../../src/stores/paneSftpConsumers");
let fake: FakeShell;
let hostA: number;
let hostB: number;
let nextConsumer: number;
/** Acquisitions waiting for the test to let the backend answer. */
let pending: (() => void)[];

function hostInput(label: string): HostInput {
  return {
    id: null, label, hostname: `${label}.example`, port: 22, username: "ann", auth_method: "agent",
    has_password: false, key_id: null, group_id: null, disable_sftp: false, disable_ssh: false,
  };
}

beforeEach(async () => {
  vi.resetModules();
  const bridge = await SqliteBridge.open();
  fake = new FakeShell();
  fake.sql = bridge.asSql();
  fake.reply("get_db_url", TEST_DB_URL);
  (await import("../../src/shell")).setShell(fake.asShell());
  await (await import("../../src/data/db")).openDb();
  const store = await import("../../src/data/addressBookStore");
  hostA = await store.saveHost(hostInput("alpha"));
  hostB = await store.saveHost(hostInput("beta"));
  nextConsumer = 0;
  pending = [];
  fake.on("sftp_acquire", () => new Promise((resolve) => pending.push(() => resolve(++nextConsumer))));
  registry = await import("../../src/files/paneSftpRegistry");
  disposers = await import("../../src/stores/paneDisposers");
  held = await import("../../src/stores/paneSftpConsumers");
});

async function answerAcquires(): Promise<void> {
  for (let i = 0; i < 20 && pending.length === 0; i++) await flush();
  for (const answer of pending.splice(0)) answer();
  await flush();
}

const released = () => fake.callsOf("sftp_release").map((c) => c.args.consumerId);
const acquiredHosts = () => fake.callsOf("sftp_acquire").map((c) => (c.args.config as { host_id: number }).host_id);

describe("the pane SFTP registry", () => {
  // Each row: the operations on pane -5 in order (acquire a host or release), which of them
  // settle to a consumer id, which are superseded, what is handed back, and what the pane holds.
  type Step = { acquire: "A" | "B" } | { release: true } | { settle: true };
  const cases: { name: string; steps: Step[]; results: (number | string)[]; released: number[]; holds: string | null }[] = [
    { name: "one acquisition keeps its consumer", steps: [{ acquire: "A" }, { settle: true }],
      results: [1], released: [], holds: "A" },
    { name: "A then local while A is pending: A's consumer is handed back as superseded",
      steps: [{ acquire: "A" }, { release: true }, { settle: true }], results: ["SFTP acquire superseded"], released: [1], holds: null },
    { name: "A, local, A again while the first is pending: the pane ends on the second",
      steps: [{ acquire: "A" }, { release: true }, { acquire: "A" }, { settle: true }],
      results: ["SFTP acquire superseded", 2], released: [1], holds: "A" },
    { name: "A held, then B: A is released before B is asked for",
      steps: [{ acquire: "A" }, { settle: true }, { acquire: "B" }, { settle: true }], results: [1, 2], released: [1], holds: "B" },
    { name: "A held, then A again: no second acquisition",
      steps: [{ acquire: "A" }, { settle: true }, { acquire: "A" }, { settle: true }], results: [1, 1], released: [], holds: "A" },
    { name: "A held, B, back to A: a new consumer for A",
      steps: [{ acquire: "A" }, { settle: true }, { acquire: "B" }, { settle: true }, { acquire: "A" }, { settle: true }],
      results: [1, 2, 3], released: [1, 2], holds: "A" },
  ];

  it.each(cases)("$name", async ({ steps, results, released: expectedReleased, holds }) => {
    const outcomes: Promise<number | string>[] = [];
    for (const step of steps) {
      if ("acquire" in step) {
        outcomes.push(registry.acquirePaneSftp(-5, step.acquire === "A" ? hostA : hostB).catch((e) => String(e)));
        await flush(20);
      } else if ("release" in step) registry.releasePaneSftp(-5);
      else await answerAcquires();
    }
    expect(await Promise.all(outcomes)).toEqual(results);
    expect(released()).toEqual(expectedReleased);
    const expectedHost = holds === null ? null : holds === "A" ? hostA : hostB;
    expect(held.paneSftpHostId(-5)).toBe(expectedHost);
  });

  it("releases the old host's consumer before asking for the new one", async () => {
    const first = registry.acquirePaneSftp(-5, hostA);
    await answerAcquires();
    await first;
    const second = registry.acquirePaneSftp(-5, hostB);
    await flush(20);
    const order = fake.calls.map((c) => c.cmd).filter((c) => c.startsWith("sftp_"));
    expect(order).toEqual(["sftp_acquire", "sftp_release", "sftp_acquire"]);
    await answerAcquires();
    await second;
    expect(acquiredHosts()).toEqual([hostA, hostB]);
  });

  it("a disposed pane hands back the consumer that arrives after it went", async () => {
    const outcome = registry.acquirePaneSftp(-5, hostA).catch((e) => String(e));
    await flush(20);
    disposers.disposePane(-5);
    await answerAcquires();
    expect(await outcome).toBe("SFTP acquire superseded");
    expect(released()).toEqual([1]);
    expect(held.paneSftpHostId(-5)).toBeNull();
  });

  it("names the consumer's host for transfers and fails for a deleted host", async () => {
    const outcome = registry.acquirePaneSftp(-5, hostA);
    await answerAcquires();
    expect(held.consumerHostLabel(await outcome)).toBe("alpha");
    expect(held.consumerHostLabel(99)).toBeNull();
    await expect(registry.acquirePaneSftp(-6, 4242)).rejects.toBe("Host not found");
  });

  it("counts a files panel's host among the hosts in use while it holds a consumer", async () => {
    const tabs = await importTabStore();
    const layout = await import("../../src/layout/workspaceRegistry");
    const tab = tabs.openSftpTab(hostB, "beta");
    const pane = layout.getWorkspace(tab)!.focusedTabId;
    expect(tabs.isHostInUse(hostB)).toBe(false);
    const outcome = registry.acquirePaneSftp(pane, hostB);
    await answerAcquires();
    await outcome;
    expect(tabs.isHostInUse(hostB)).toBe(true);
    tabs.closeTab(tab);
    expect(tabs.isHostInUse(hostB)).toBe(false);
    expect(released()).toEqual([await outcome]);
  });

  it("passes the backend's acquire failure on and holds nothing", async () => {
    fake.fail("sftp_acquire", "ssh error: connection refused");
    await expect(registry.acquirePaneSftp(-5, hostA)).rejects.toBe("ssh error: connection refused");
    expect(held.paneSftpHostId(-5)).toBeNull();
  });

  it("marks a consumer failed only by a failed connect of its host counted after it was asked for", async () => {
    const { noteHostConnectFailed } = await import("../../src/ssh/hostConnectFailures");
    noteHostConnectFailed(hostA);
    const outcome = registry.acquirePaneSftp(-5, hostA);
    await answerAcquires();
    await outcome;
    expect(registry.paneSftpConnectFailed(-5)).toBe(false);
    noteHostConnectFailed(hostB);
    expect(registry.paneSftpConnectFailed(-5)).toBe(false);
    noteHostConnectFailed(hostA);
    expect(registry.paneSftpConnectFailed(-5)).toBe(true);
    registry.releasePaneSftp(-5);
    expect(registry.paneSftpConnectFailed(-5)).toBe(false);
  });
});
