import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HostInput } from "../../src/data/addressBookRecords";
import { systemClock } from "../../src/sync/syncClock";
import type { SyncEngine } from "../../src/sync/syncEngine";
import { syncIconView } from "../../src/sync/syncStatusText";
import { MemoryDav, enableSync, openSyncPage, type SyncPage } from "../support/syncPage";

let page: SyncPage;
let dav: MemoryDav;
let engine: SyncEngine;
let focused: boolean;
let events: EventTarget;

function hostInput(label = "web"): HostInput {
  return {
    id: null, label, hostname: "web.example", port: 22, username: "ann", auth_method: "agent",
    has_password: false, key_id: null, group_id: null, disable_sftp: false, disable_ssh: false,
  };
}

async function openPage(label = "main"): Promise<void> {
  page = await openSyncPage(dav.command, label);
  engine = new page.engine.SyncEngine(systemClock, { label: () => label, hasFocus: () => focused, events });
}

const cycles = () => dav.pulls.length;
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(async () => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-01-01T00:00:00.000Z"));
  vi.spyOn(console, "error").mockImplementation(() => {});
  dav = new MemoryDav();
  focused = true;
  events = new EventTarget();
  await openPage();
});
afterEach(() => vi.useRealTimers());

describe("settings", () => {
  it.each([
    [null, 5],
    ["0", 5],
    ["abc", 5],
    ["0.5", 1],
    ["7", 7],
  ])("reads a stored interval %s as %d minutes", async (stored, minutes) => {
    if (stored !== null) await page.settings.writeSyncMeta("interval_minutes", stored);
    expect((await page.settings.loadSyncSettings()).intervalMinutes).toBe(minutes);
  });

  it("stores a whole interval, trimmed texts, and the two secrets in the vault only", async () => {
    await engine.saveSyncSettings({ enabled: false, url: " http://dav/x ", username: " ann ", password: "pw", passphrase: "pp", intervalMinutes: 2.6 });
    const meta = Object.fromEntries(page.bridge.rows<{ key: string; value: string }>("SELECT key, value FROM sync_meta").map((r) => [r.key, r.value]));
    expect(meta).toEqual({ enabled: "0", url: "http://dav/x", username: "ann", interval_minutes: "3" });
    expect([...page.vault.keys()].sort()).toEqual(["sync:e2e:passphrase", "sync:webdav:password"]);
    await engine.saveSyncSettings({ enabled: false, url: "", username: "", password: "", passphrase: "", intervalMinutes: 1 });
    expect(page.vault.size).toBe(0);
  });

  it.each([
    [{ url: "  " }, "A WebDAV URL is required to enable sync."],
    [{ passphrase: "" }, "An encryption passphrase is required to enable sync."],
  ])("refuses to enable sync with %j", async (over, message) => {
    const settings = { enabled: true, url: "http://dav/", username: "", password: "", passphrase: "pp", intervalMinutes: 5, ...over };
    await expect(engine.saveSyncSettings(settings)).rejects.toThrow(message);
    expect(page.bridge.rows("SELECT * FROM sync_meta")).toEqual([]);
  });
});

describe("a cycle", () => {
  it("pushes everything to an empty folder with no base tag, then costs one 304 while nothing changes", async () => {
    await page.store.saveHost(hostInput());
    await engine.saveSyncSettings({ enabled: true, url: "http://dav/", username: "", password: "", passphrase: "pp", intervalMinutes: 5 });
    expect([dav.pulls, dav.pushes]).toEqual([[null], [null]]);
    expect(await page.settings.readSyncMeta("last_etag")).toBe(dav.etag);
    expect(engine.status).toMatchObject({ lastSyncError: null, pendingLocalChanges: false, lastSyncAt: "2026-01-01T00:00:00.000Z" });
    page.bridge.statements = [];
    await engine.syncNow();
    expect([dav.pulls, dav.pushes.length]).toEqual([[null, dav.etag], 1]);
    const bookWrites = page.bridge.statements.filter((s) => /^(INSERT|UPDATE|DELETE)/.test(s) && !s.includes("sync_meta"));
    expect(bookWrites).toEqual([]);
  });

  it("retries a lost race with a full pull and fails on the third conflict", async () => {
    await enableSync(page);
    await page.store.saveHost(hostInput());
    dav.write("{}");
    dav.beforePush = () => dav.write("{}");
    await engine.runSync();
    expect(dav.pushes.length).toBe(3);
    expect(dav.pulls).toEqual([null, null, null]);
    expect(engine.status.lastSyncError).toBe("SYNC_CONFLICT");
  });

  it("goes out create-only to a server that names no tag, which counts as a conflict", async () => {
    await enableSync(page);
    await page.store.saveHost(hostInput());
    dav.sendsEtags = false;
    dav.write("{}");
    await engine.runSync();
    expect(dav.pushes).toEqual([null, null, null]);
    expect(engine.status.lastSyncError).toBe("SYNC_CONFLICT");
  });

  it("after a push whose tag probe failed, pulls in full and stores the tag without pushing again", async () => {
    await enableSync(page);
    await page.store.saveHost(hostInput());
    const serve = dav.command;
    page.fake.on("sync_webdav_push", (args) => {
      serve("sync_webdav_push", args);
      throw "sync push (etag probe): Couldn't connect to server";
    });
    await engine.runSync();
    expect(engine.status.lastSyncError).toBe("sync push (etag probe): Couldn't connect to server");
    page.fake.on("sync_webdav_push", (args) => serve("sync_webdav_push", args));
    await engine.runSync();
    expect([dav.pulls, dav.pushes.length]).toEqual([[null, null], 1]);
    expect(await page.settings.readSyncMeta("last_etag")).toBe(dav.etag);
  });

  it("fails on an invalid remote document before anything is written", async () => {
    await enableSync(page);
    await page.store.saveHost(hostInput());
    dav.write(JSON.stringify({ hosts: { h1: { label: 5 } } }));
    page.bridge.statements = [];
    await engine.runSync();
    expect(engine.status.lastSyncError).toBe("remote sync document is invalid: hosts.h1.label");
    expect(page.bridge.statements.filter((s) => /^(INSERT|UPDATE|DELETE)/.test(s))).toEqual([]);
    expect(dav.pushes).toEqual([]);
  });

  it.each([
    ["url", { url: "" }, "no WebDAV URL configured"],
    ["passphrase", { passphrase: "" }, "no encryption passphrase configured"],
  ])("fails without a %s", async (_what, over, message) => {
    await enableSync(page);
    if ("url" in over) await page.settings.writeSyncMeta("url", "");
    else page.vault.delete("sync:e2e:passphrase");
    await engine.runSync();
    expect(engine.status.lastSyncError).toBe(message);
    expect(cycles()).toBe(0);
  });
});

describe("scheduling", () => {
  it("does nothing while sync is off: changes, focus and online start no transfer", async () => {
    await engine.initSync();
    await page.store.saveHost(hostInput());
    events.dispatchEvent(new Event("focus"));
    events.dispatchEvent(new Event("online"));
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    expect(cycles()).toBe(0);
    expect(engine.status).toMatchObject({ syncing: false, lastSyncError: null, lastSyncAt: null });
  });

  it("syncs once 2 s after the last of two quick changes", async () => {
    await enableSync(page);
    await engine.initSync();
    await settle();
    const start = cycles();
    await page.store.saveHost(hostInput("a"));
    await vi.advanceTimersByTimeAsync(1_500);
    await page.store.saveHost(hostInput("b"));
    await vi.advanceTimersByTimeAsync(1_999);
    expect(cycles()).toBe(start);
    await vi.advanceTimersByTimeAsync(1);
    expect(cycles()).toBe(start + 1);
  });

  it("serves requests made during a cycle with one more cycle 2 s after it ends", async () => {
    await enableSync(page);
    let release!: () => void;
    const serve = dav.command;
    page.fake.on("sync_webdav_pull", async (args) => {
      if (dav.pulls.length === 0) await new Promise<void>((r) => (release = r));
      return serve("sync_webdav_pull", args);
    });
    const first = engine.runSync();
    await settle();
    for (let i = 0; i < 3; i++) void engine.runSync();
    release();
    await first;
    expect(cycles()).toBe(1);
    await vi.advanceTimersByTimeAsync(1_999);
    expect(cycles()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(cycles()).toBe(2);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(cycles()).toBe(2);
  });

  it("re-runs when the address book changed while the cycle ran", async () => {
    await enableSync(page);
    await engine.initSync();
    await settle();
    const serve = dav.command;
    page.fake.on("sync_webdav_push", async (args) => {
      if (dav.pushes.length === 1) engine.markLocalChange();
      return serve("sync_webdav_push", args);
    });
    await page.store.saveHost(hostInput());
    await vi.advanceTimersByTimeAsync(2_000);
    expect(engine.status.pendingLocalChanges).toBe(true);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(engine.status.pendingLocalChanges).toBe(false);
  });

  it("starts a focus cycle only 5 s after the last triggered one", async () => {
    await enableSync(page);
    await engine.initSync();
    await settle();
    expect(cycles()).toBe(1);
    await vi.advanceTimersByTimeAsync(4_999);
    events.dispatchEvent(new Event("focus"));
    await settle();
    expect(cycles()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    events.dispatchEvent(new Event("focus"));
    await settle();
    expect(cycles()).toBe(2);
  });

  it("syncs on the interval only while the window has focus, and when the network returns", async () => {
    await enableSync(page);
    await page.settings.writeSyncMeta("interval_minutes", "2");
    await engine.initSync();
    await settle();
    await vi.advanceTimersByTimeAsync(2 * 60_000);
    expect(cycles()).toBe(2);
    focused = false;
    await vi.advanceTimersByTimeAsync(2 * 60_000);
    expect(cycles()).toBe(2);
    events.dispatchEvent(new Event("online"));
    await settle();
    expect(cycles()).toBe(3);
  });

  it("backs off 15, 30, 60, 120, 240, 300, 300 s and starts again at 15 s after a success", async () => {
    await enableSync(page);
    page.fake.fail("sync_webdav_pull", "sync pull: server returned 503 Service Unavailable");
    await engine.runSync();
    const gaps: number[] = [];
    let last = Date.now();
    let seen = 1;
    while (gaps.length < 7) {
      await vi.advanceTimersByTimeAsync(1_000);
      const calls = page.fake.callsOf("sync_webdav_pull").length;
      if (calls > seen) {
        gaps.push((Date.now() - last) / 1000);
        last = Date.now();
        seen = calls;
      }
    }
    expect(gaps).toEqual([15, 30, 60, 120, 240, 300, 300]);
    expect(engine.status.lastSyncError).toBe("sync pull: server returned 503 Service Unavailable");
    const serve = dav.command;
    page.fake.on("sync_webdav_pull", (args) => serve("sync_webdav_pull", args));
    await vi.advanceTimersByTimeAsync(300_000);
    expect(engine.status.lastSyncError).toBeNull();
    page.fake.fail("sync_webdav_pull", "down again");
    await engine.runSync();
    const before = page.fake.callsOf("sync_webdav_pull").length;
    await vi.advanceTimersByTimeAsync(15_000);
    expect(page.fake.callsOf("sync_webdav_pull").length).toBe(before + 1);
  });

  it("a secondary window skips the start-up cycle but syncs on its own changes and focus", async () => {
    await openPage("window-2");
    await enableSync(page);
    await engine.initSync();
    await vi.advanceTimersByTimeAsync(6_000);
    expect(cycles()).toBe(0);
    await page.store.saveHost(hostInput());
    await vi.advanceTimersByTimeAsync(2_000);
    expect(cycles()).toBe(1);
    await vi.advanceTimersByTimeAsync(5_000);
    events.dispatchEvent(new Event("focus"));
    await settle();
    expect(cycles()).toBe(2);
  });
});

describe("status icon", () => {
  const status = { syncEnabled: true, syncing: false, pendingLocalChanges: false, lastSyncAt: "2026-01-01T00:00:00.000Z", lastSyncError: null, appliedGeneration: 0 };
  const at = Date.parse("2026-01-01T00:00:00.000Z");

  it.each([
    [{ syncing: true, lastSyncError: "x" }, 0, "syncing", "Syncing…"],
    [{ lastSyncError: "boom" }, 0, "failed", "Sync failed: boom — click to retry"],
    [{ pendingLocalChanges: true }, 0, "stale", "Local changes not synced yet — click to sync"],
    [{}, 15 * 60_000, "stale", "Last sync is a while ago — click to sync"],
    [{ lastSyncAt: "garbage" }, 0, "stale", "Last sync is a while ago — click to sync"],
  ])("%j after %d ms is %s", (over, after, state, tooltip) => {
    expect(syncIconView({ ...status, ...over }, at + after)).toMatchObject({ state, tooltip });
  });

  it("reads synced with the time of the last sync just before 15 minutes", () => {
    const view = syncIconView(status, at + 15 * 60_000 - 1);
    expect(view.state).toBe("synced");
    expect(view.tooltip).toMatch(/^Synced — last sync .+\. Click to sync now$/);
  });
});
