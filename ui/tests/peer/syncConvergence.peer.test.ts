// Two pages, each with its own database and vault, sync through the real
// backend commands (encryption included) against one real Apache mod_dav,
// and converge: concurrent edits, deletions, group moves into a loop, an
// edit made while a cycle runs, and a device whose vault started afresh.
// The backend half is the peer_sync_bridge program, named by TOLMO_SYNC_BRIDGE.

import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { utimesSync } from "node:fs";
import { createInterface } from "node:readline";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import type { HostInput } from "../../src/data/addressBookRecords";
import { canonicalJson } from "../../src/sync/canonicalJson";
import type { SyncClock, TimerId } from "../../src/sync/syncClock";
import type { SyncEngine } from "../../src/sync/syncEngine";
import { openSyncPage, vaultText, type SyncPage } from "../support/syncPage";

const BRIDGE = process.env.TOLMO_SYNC_BRIDGE ?? "";
const PASSPHRASE = "two devices, one folder";

interface Login {
  url: string;
  username: string;
  password: string;
}

/** The bridge program: one JSON request per line, answers matched by id. */
class Backend {
  private child!: ChildProcessWithoutNullStreams;
  private next = 1;
  private waiting = new Map<number, { resolve: (v: unknown) => void; reject: (e: unknown) => void }>();
  login!: Login;
  /** The document's file on Apache's disk. */
  documentFile!: string;
  calls: { cmd: string; args: Record<string, unknown> }[] = [];
  /** Runs before the named command is sent, once. */
  private hooks = new Map<string, () => Promise<void>>();

  async start(): Promise<void> {
    this.child = spawn(BRIDGE, [], { stdio: ["pipe", "pipe", "pipe"] });
    this.child.stderr.on("data", (d) => process.stderr.write(d));
    const lines = createInterface({ input: this.child.stdout });
    const first = new Promise<string>((resolve, reject) => {
      this.child.once("exit", (code) => reject(new Error(`peer_sync_bridge ended with ${code}`)));
      lines.once("line", resolve);
    });
    const { document, ...login } = JSON.parse(await first) as Login & { document: string };
    this.login = login;
    this.documentFile = document;
    lines.on("line", (line) => {
      const answer = JSON.parse(line) as { id: number; ok: boolean; value: unknown };
      const waiter = this.waiting.get(answer.id)!;
      this.waiting.delete(answer.id);
      if (answer.ok) waiter.resolve(answer.value);
      else waiter.reject(answer.value);
    });
  }

  stop(): void {
    this.child?.stdin.end();
  }

  before(cmd: string, hook: () => Promise<void>): void {
    this.hooks.set(cmd, hook);
  }

  readonly command = async (cmd: string, args: Record<string, unknown>): Promise<unknown> => {
    const hook = this.hooks.get(cmd);
    if (hook) {
      this.hooks.delete(cmd);
      await hook();
    }
    this.calls.push({ cmd, args });
    const id = this.next++;
    const answer = new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject }));
    this.child.stdin.write(`${JSON.stringify({ id, cmd, args })}\n`);
    return answer;
  };
}

interface Device {
  page: SyncPage;
  engine: SyncEngine;
}

// Cycles run only when a step asks: the engine's own timers never fire here.
const stillClock: SyncClock = {
  now: () => Date.now(),
  setTimeout: () => 0 as unknown as TimerId,
  clearTimeout: () => {},
  setInterval: () => 0 as unknown as TimerId,
  clearInterval: () => {},
};

const backend = new Backend();
let a: Device;
let b: Device;

async function device(label: string): Promise<Device> {
  const page = await openSyncPage(backend.command, label);
  const engine = new page.engine.SyncEngine(stillClock, { label: () => label, hasFocus: () => true, events: new EventTarget() });
  page.db.setDataChangedListener(() => engine.markLocalChange());
  await page.settings.storeSyncSettings({ enabled: true, ...backend.login, passphrase: PASSPHRASE, intervalMinutes: 5 });
  return { page, engine };
}

function at(iso: string): void {
  vi.setSystemTime(new Date(iso));
}

// Apache tags a file changed within the current second weakly and then
// refuses every If-Match; a modification time in the future keeps the
// document in that state for the whole step.
function keepDocumentJustChanged(): void {
  const later = new Date(Date.now() + 3_600_000);
  utimesSync(backend.documentFile, later, later);
}

async function sync(d: Device): Promise<void> {
  expect(d.engine.status.syncing).toBe(false);
  await d.engine.runSync();
  expect(d.engine.status.lastSyncError).toBeNull();
}

const hostInput = (over: Partial<HostInput>): HostInput => ({
  id: null, label: "web", hostname: "web.example", port: 22, username: "ann", auth_method: "agent",
  has_password: false, key_id: null, group_id: null, disable_sftp: false, disable_ssh: false, ...over,
});

/** Row id on device `d` of the row another device knows by sync id. */
function rowId(d: Device, table: string, syncId: string): number {
  return d.page.bridge.rows<{ id: number }>(`SELECT id FROM ${table} WHERE sync_id = $1`, [syncId])[0]?.id;
}
function syncIdOf(d: Device, table: string, id: number): string {
  return d.page.bridge.rows<{ sync_id: string }>(`SELECT sync_id FROM ${table} WHERE id = $1`, [id])[0].sync_id;
}
async function documentOf(d: Device): Promise<string> {
  return canonicalJson((await d.page.snapshot.buildLocalSnapshot()).doc);
}
async function converged(): Promise<string> {
  const [docA, docB] = [await documentOf(a), await documentOf(b)];
  expect(docA).toBe(docB);
  return docA;
}

// Every cycle derives the document's key with scrypt in the bridge; on a machine
// busy with other suites one case can take several times its usual 10 s.
vi.setConfig({ testTimeout: 120_000, hookTimeout: 120_000 });

describe.skipIf(BRIDGE === "")("two pages on one Apache", () => {
  beforeAll(async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.spyOn(console, "error").mockImplementation(() => {});
    await backend.start();
    a = await device("main");
    b = await device("main");
  });
  afterAll(() => {
    backend.stop();
    vi.useRealTimers();
  });

  let web: string;
  let db: string;
  let top: string;
  let inner: string;
  let key: string;

  it("hands a first device's address book, secrets included, to a second", async () => {
    at("2026-01-01T00:00:00.000Z");
    const { store } = a.page;
    const keyId = await store.saveKey({ label: "laptop", has_passphrase: true, public_key: "ssh-ed25519 AAAA" });
    const topId = await store.saveGroup({ label: "prod", parent_id: null });
    const innerId = await store.saveGroup({ label: "db", parent_id: topId });
    const webId = await store.saveHost(hostInput({ label: "web", auth_method: "password", has_password: true, group_id: topId }));
    const dbId = await store.saveHost(hostInput({ label: "db", auth_method: "key", key_id: keyId, group_id: innerId }));
    await store.savePortForward({ host_id: dbId, kind: "local", bind_host: "127.0.0.1", bind_port: 15432, target_host: "localhost", target_port: 5432, enabled: true });
    a.page.vault.set(`host:${webId}:password`, Array.from(new TextEncoder().encode("web-pass")));
    a.page.vault.set(`key:${keyId}:private`, Array.from(new TextEncoder().encode("PRIVATE KEY")));
    a.page.vault.set(`key:${keyId}:passphrase`, Array.from(new TextEncoder().encode("key-pass")));
    [web, db, top, inner, key] = [
      syncIdOf(a, "ssh_hosts", webId), syncIdOf(a, "ssh_hosts", dbId), syncIdOf(a, "ssh_groups", topId),
      syncIdOf(a, "ssh_groups", innerId), syncIdOf(a, "ssh_keys", keyId),
    ];
    await sync(a);
    await sync(b);
    await converged();
    expect(vaultText(b.page, `host:${rowId(b, "ssh_hosts", web)}:password`)).toBe("web-pass");
    expect(vaultText(b.page, `key:${rowId(b, "ssh_keys", key)}:passphrase`)).toBe("key-pass");
    expect(b.page.bridge.rows("SELECT bind_port FROM ssh_port_forwards")).toEqual([{ bind_port: 15432 }]);
  });

  it("settles concurrent edits, a deletion, a group move and a group loop the same way on both", async () => {
    at("2026-01-02T00:00:00.000Z");
    // B: an edit of the host A is about to delete, and a move of web into the inner group.
    const dbOnB = (await b.page.store.getHost(rowId(b, "ssh_hosts", db)))!;
    await b.page.store.saveHost({ ...dbOnB, label: "db (B's edit)" });
    const webOnB = (await b.page.store.getHost(rowId(b, "ssh_hosts", web)))!;
    await b.page.store.saveHost({ ...webOnB, group_id: rowId(b, "ssh_groups", inner) });
    // B: top under inner; A: inner under top already, so the merge holds a loop.
    await b.page.store.saveGroup({ id: rowId(b, "ssh_groups", top), label: "prod", parent_id: rowId(b, "ssh_groups", inner) });
    at("2026-01-03T00:00:00.000Z");
    await a.page.store.deleteHost(rowId(a, "ssh_hosts", db));
    const webOnA = (await a.page.store.getHost(rowId(a, "ssh_hosts", web)))!;
    await a.page.store.saveHost({ ...webOnA, label: "web (A's later edit)" });
    await sync(a);
    await sync(b);
    await sync(a);
    const doc = JSON.parse(await converged());
    expect(Object.keys(doc.hosts)).toEqual([web]);
    expect(doc.hosts[web]).toMatchObject({ label: "web (A's later edit)", group: top });
    expect(doc.tombstones[`host:${db}`]).toBe("2026-01-03T00:00:00.000Z");
    const parents = [doc.groups[top].parent, doc.groups[inner].parent];
    expect(parents.filter((p: string | null) => p === null).length).toBeGreaterThanOrEqual(1);
  });

  it("keeps an edit made while a cycle runs and carries it in the next one", async () => {
    // The upload must succeed at its first try: a conflict's retry would
    // pick up the mid-cycle edit and leave nothing pending.
    at("2026-01-04T00:00:00.000Z");
    const webOnB = (await b.page.store.getHost(rowId(b, "ssh_hosts", web)))!;
    await b.page.store.saveHost({ ...webOnB, port: 2201 });
    // After the apply, before the upload: the uploaded document lacks this edit.
    backend.before("sync_webdav_push", async () => {
      at("2026-01-04T00:00:01.000Z");
      const current = (await b.page.store.getHost(rowId(b, "ssh_hosts", web)))!;
      await b.page.store.saveHost({ ...current, username: "edited-mid-cycle" });
    });
    await sync(b);
    expect((await b.page.store.getHost(rowId(b, "ssh_hosts", web)))!.username).toBe("edited-mid-cycle");
    expect(b.engine.status.pendingLocalChanges).toBe(true);
    await sync(b);
    await sync(a);
    expect((await a.page.store.getHost(rowId(a, "ssh_hosts", web)))!).toMatchObject({ port: 2201, username: "edited-mid-cycle" });
    await converged();
  });

  it("lets a device whose vault started afresh rename a host without erasing its password elsewhere", async () => {
    at("2026-01-05T00:00:00.000Z");
    b.page.vault.clear();
    b.page.vault.set("sync:e2e:passphrase", Array.from(new TextEncoder().encode(PASSPHRASE)));
    b.page.vault.set("sync:webdav:password", Array.from(new TextEncoder().encode(backend.login.password)));
    await b.page.store.markQuarantined();
    const webOnB = (await b.page.store.getHost(rowId(b, "ssh_hosts", web)))!;
    await b.page.store.saveHost({ ...webOnB, label: "web (renamed after the loss)" });
    await sync(b);
    await sync(a);
    await sync(b);
    expect(vaultText(a.page, `host:${rowId(a, "ssh_hosts", web)}:password`)).toBe("web-pass");
    expect(vaultText(b.page, `host:${rowId(b, "ssh_hosts", web)}:password`)).toBe("web-pass");
    expect(vaultText(b.page, `key:${rowId(b, "ssh_keys", key)}:private`)).toBe("PRIVATE KEY");
    expect((await a.page.store.getHost(rowId(a, "ssh_hosts", web)))!.label).toBe("web (renamed after the loss)");
    expect(b.page.bridge.rows("SELECT broken FROM ssh_hosts")).toEqual([{ broken: 0 }]);
    await converged();
  });

  it("lets a device upload right after another's without a conflict", async () => {
    at("2026-01-06T00:00:00.000Z");
    const cacheOnA = await a.page.store.saveHost(hostInput({ label: "cache", hostname: "cache.example" }));
    const cache = syncIdOf(a, "ssh_hosts", cacheOnA);
    await sync(a);
    keepDocumentJustChanged();
    at("2026-01-06T00:00:01.000Z");
    const webOnB = (await b.page.store.getHost(rowId(b, "ssh_hosts", web)))!;
    await b.page.store.saveHost({ ...webOnB, label: "web (B, right after A)" });
    backend.calls = [];
    await sync(b);
    expect(backend.calls.map((c) => c.cmd)).toEqual(["sync_webdav_pull", "sync_webdav_push"]);
    await sync(a);
    expect((await a.page.store.getHost(rowId(a, "ssh_hosts", web)))!.label).toBe("web (B, right after A)");
    expect(rowId(b, "ssh_hosts", cache)).toBeDefined();
    await converged();
  });

  it("costs one unchanged pull once both agree", async () => {
    await sync(a);
    await sync(b);
    backend.calls = [];
    await sync(a);
    await sync(b);
    expect(backend.calls.map((c) => c.cmd)).toEqual(["sync_webdav_pull", "sync_webdav_pull"]);
    expect(backend.calls.every((c) => typeof c.args.cachedEtag === "string" && c.args.cachedEtag !== "")).toBe(true);
  });
});
