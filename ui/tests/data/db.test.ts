import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell } from "../support/fakeShell";
import { SqliteBridge, TEST_DB_URL } from "../support/sqliteBridge";

type Db = typeof import("../../src/data/db");
let db: Db;
let fake: FakeShell;
let bridge: SqliteBridge;

beforeEach(async () => {
  vi.resetModules();
  bridge = await SqliteBridge.open();
  fake = new FakeShell();
  fake.sql = bridge.asSql();
  fake.reply("get_db_url", TEST_DB_URL);
  (await import("../../src/shell")).setShell(fake.asShell());
  db = await import("../../src/data/db");
});
afterEach(() => vi.useRealTimers());

describe("the connection", () => {
  it("is not there before openDb", () => {
    expect(() => db.getDb()).toThrow(new Error("db not initialized — call openDb() at startup"));
  });

  it("opens once, even for callers racing at start-up", async () => {
    const [a, b] = await Promise.all([db.openDb(), db.openDb()]);
    const c = await db.openDb();
    expect(a).toBe(b);
    expect(c).toBe(a);
    expect(db.getDb()).toBe(a);
    expect(a.path).toBe(TEST_DB_URL);
    expect(fake.callsOf("get_db_url")).toHaveLength(1);
    expect(await a.select("SELECT count(*) AS n FROM ssh_hosts")).toEqual([{ n: 0 }]);
  });

  it.each([
    ["the URL lookup", "get_db_url", "resolve the database URL: no home"],
    ["the load", "load", "open sqlite:x: migration 0004 failed"],
  ])("fails with the error of %s and leaves the slot empty", async (_what, step, error) => {
    if (step === "get_db_url") fake.fail("get_db_url", error);
    else fake.sql = { ...bridge.asSql(), load: async () => Promise.reject(error) };
    (await import("../../src/shell")).setShell(fake.asShell());
    await expect(db.openDb()).rejects.toBe(error);
    expect(() => db.getDb()).toThrow("db not initialized");

    fake.reply("get_db_url", TEST_DB_URL);
    fake.sql = bridge.asSql();
    (await import("../../src/shell")).setShell(fake.asShell());
    const opened = await db.openDb();
    expect(db.getDb()).toBe(opened);
  });
});

describe("stamps and ids", () => {
  it("writes UTC time with milliseconds", () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(Date.UTC(2026, 2, 4, 5, 6, 7, 89)));
    expect(db.nowIso()).toBe("2026-03-04T05:06:07.089Z");
  });

  it("makes distinct version-4 UUIDs", () => {
    const ids = new Set(Array.from({ length: 200 }, () => db.newSyncId()));
    expect(ids.size).toBe(200);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });
});

describe("the data-change listener", () => {
  it("calls only the latest listener, and nothing without one", () => {
    expect(() => db.notifyDataChanged()).not.toThrow();
    const first = vi.fn();
    const second = vi.fn();
    db.setDataChangedListener(first);
    db.setDataChangedListener(second);
    db.notifyDataChanged();
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledOnce();
    expect(second).toHaveBeenCalledWith();
  });
});
