import { flushPromises } from "@vue/test-utils";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell } from "./support/fakeShell";
import { SqliteBridge, TEST_DB_URL } from "./support/sqliteBridge";
import { TEST_CONFIG } from "./support/testConfig";

let fake: FakeShell;
let bridge: SqliteBridge;
let quarantined: boolean | Error;

const config = TEST_CONFIG;

async function start(label = "main") {
  fake.label = label;
  (await import("../src/shell")).setShell(fake.asShell());
  const boot = await import("../src/app/bootstrapPage");
  await boot.startPage();
  await flushPromises();
}

// Compiling the whole page once up front keeps that cost out of the first case.
beforeAll(async () => {
  await import("../src/app/bootstrapPage");
}, 120_000);

beforeEach(async () => {
  vi.resetModules();
  localStorage.setItem("tolmo.welcomeSeen", "1");
  document.body.innerHTML = '<div id="app"></div>';
  bridge = await SqliteBridge.open();
  bridge.db.exec(`INSERT INTO ssh_hosts (label, hostname, username, auth_method, has_password, created_at, updated_at)
    VALUES ('saved', 'h', 'u', 'password', 1, 't0', 't0'), ('agent', 'h', 'u', 'agent', 0, 't0', 't0')`);
  fake = new FakeShell();
  fake.sql = bridge.asSql();
  fake.reply("get_config", config).reply("get_db_url", TEST_DB_URL).reply("bootstrap_window", { mode: "reserve", tabs: [] });
  quarantined = false;
  vi.doMock("../src/data/secrets", async (original) => ({
    ...(await original<typeof import("../src/data/secrets")>()),
    openSecrets: async () => {
      if (quarantined instanceof Error) throw quarantined;
      return quarantined;
    },
  }));
  vi.stubGlobal("FontFace", class { constructor() { throw new Error("no fonts here"); } });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.doUnmock("../src/data/secrets");
  vi.unstubAllGlobals();
});

const brokenFlags = () => bridge.rows("SELECT label, broken, updated_at FROM ssh_hosts ORDER BY id");

describe("start-up with the database", () => {
  it("opens the database before the page shows", async () => {
    await start();
    const db = await import("../src/data/db");
    expect(db.getDb().path).toBe(TEST_DB_URL);
    expect(document.querySelector("#app")!.childElementCount).toBeGreaterThan(0);
  });

  it("shows only the failure when the database cannot be opened", async () => {
    fake.reply("get_db_url", "sqlite:/elsewhere/other.db");
    await start();
    expect(document.body.textContent).toBe("init failed: only the application's database can be loaded, not sqlite:/elsewhere/other.db");
    expect(fake.callsOf("bootstrap_window")).toEqual([]);
  });

  it.each([
    ["the main window after a quarantine", "main", true, [["saved", 1], ["agent", 0]]],
    ["another window after a quarantine", "window-2", true, [["saved", 0], ["agent", 0]]],
    ["the main window without one", "main", false, [["saved", 0], ["agent", 0]]],
  ])("marks lost secrets in %s", async (_what, label, lost, flags) => {
    quarantined = lost;
    await start(label);
    expect(brokenFlags()).toEqual(flags.map(([l, broken]) => ({ label: l, broken, updated_at: "t0" })));
    expect(fake.callsOf("bootstrap_window")).toHaveLength(1);
  });

  it("goes on without secrets when the vault cannot be asked", async () => {
    quarantined = new Error("keyring refused");
    await start();
    expect(console.error).toHaveBeenCalledWith("openSecrets failed — continuing without secrets", quarantined);
    expect(fake.callsOf("bootstrap_window")).toHaveLength(1);
  });
});

describe("window focus", () => {
  it.each([
    ["answers", async () => false, false],
    ["fails", async () => Promise.reject("no window"), true],
  ])("starts from the shell's answer, or stays focused when it %s, then follows focus events", async (_what, isFocused, initially) => {
    const s = fake.asShell();
    s.currentWindow = { ...s.currentWindow, isFocused };
    (await import("../src/shell")).setShell(s);
    const focus = await import("../src/stores/windowFocus");
    await focus.trackWindowFocus();
    expect(focus.windowFocused.value).toBe(initially);
    fake.emit("window:focus", { focused: true });
    expect(focus.windowFocused.value).toBe(true);
    fake.emit("window:focus", { focused: false });
    expect(focus.windowFocused.value).toBe(false);
    if (initially) expect(console.error).toHaveBeenCalledWith("[windowFocus] initial isFocused() failed:", "no window");
  });
});
