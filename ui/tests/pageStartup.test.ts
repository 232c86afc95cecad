import { flushPromises } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import type { Config, RenderFrame, TabInfo } from "../src/backend/wireTypes";
import { FakeShell } from "./support/fakeShell";
import { TEST_CONFIG } from "./support/testConfig";
import { importTabStore, type TabStore } from "./support/tabStore";

type Boot = typeof import("../src/app/bootstrapPage");
type Store = TabStore;
type Controller = typeof import("../src/app/appController");

let boot: Boot;
let store: Store;
let controller: Controller;
let fake: FakeShell;
let nextBackendId: number;

const config: Config = TEST_CONFIG;

function info(id: number, kind: "terminal" | "ssh" = "terminal"): TabInfo {
  return { id, title: "", kind, host_id: kind === "ssh" ? 3 : null, host_label: null, disable_sftp: true, disable_ssh: null };
}

const HOST_ROW = {
  id: 1, label: "box", hostname: "box.test", port: 22, username: "ops", auth_method: "password", has_password: 1,
  key_id: null, key_label: null, host_fp_sha256: null, host_key_alg: null, group_id: null, broken: 0,
  disable_sftp: 0, disable_ssh: 0, created_at: "", updated_at: "",
};

function frame(tabId: number, generation: number): RenderFrame {
  return {
    tab_id: tabId, cols: 1, rows: 1, default_fg: 0xffffff, default_bg: 0x102030, cells: [{ ch: 0, fg: 0, bg: 0, flags: 0 }],
    cursor: { x: 0, y: 0, visible: true, style: 0, blinking: false }, generation, title: "sh",
    viewport_top: 0, scrollback_total: 1, kitty_flags: 0, mouse_tracking: false, links: [], link_spans: [],
  };
}

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  document.body.innerHTML = '<div id="app"></div>';
  nextBackendId = 100;
  fake = new FakeShell("main");
  (await import("../src/shell")).setShell(fake.asShell());
  fake.reply("get_config", config).on("spawn_tab", () => ++nextBackendId).reply("bootstrap_window", { mode: "normal", tabs: [] });
  boot = await import("../src/app/bootstrapPage");
  store = await importTabStore();
  controller = await import("../src/app/appController");
  // happy-dom has no font loading; the page must come up without the font
  vi.stubGlobal("FontFace", class { constructor() { throw new Error("no fonts here"); } });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("start-up helpers", () => {
  it.each([
    ["Menlo", 'Menlo, "Noto Nerd Font Mono"'],
    ["Menlo, notomono nfm", "Menlo, notomono nfm"],
    ['"noto nerd font mono"', '"noto nerd font mono"'],
  ])("font family %j becomes %j", (family, result) => {
    expect(boot.withFontFallback(family)).toBe(result);
  });

  it("times out with the label and the limit", async () => {
    vi.useFakeTimers();
    const pending = boot.withTimeout(new Promise(() => {}), 5000, "font Noto Nerd Font Mono");
    vi.advanceTimersByTime(5000);
    await expect(pending).rejects.toThrow("font Noto Nerd Font Mono timed out after 5000ms");
    await expect(boot.withTimeout(Promise.resolve(7), 10, "x")).resolves.toBe(7);
  });

  it("gives every created text field its attributes", () => {
    boot.patchTextFieldCreation(document);
    const input = document.createElement("input");
    const area = document.createElement("textarea");
    const div = document.createElement("div");
    for (const el of [input, area]) {
      expect(["autocorrect", "autocapitalize", "autocomplete", "spellcheck"].map((a) => el.getAttribute(a))).toEqual(["off", "off", "off", "false"]);
    }
    expect(div.hasAttribute("autocorrect")).toBe(false);
  });

  it("marks the platform and logs a failing OS query", async () => {
    fake.reply("plugin:os|type", "linux");
    await boot.markPlatform();
    expect(document.documentElement.classList.contains("platform-linux")).toBe(true);
    fake.fail("plugin:os|type", "not allowed");
    await boot.markPlatform();
    expect(console.error).toHaveBeenCalledWith("[platform] osType failed:", "not allowed");
  });
});

describe("page start-up", () => {
  it("applies the configuration, mounts, subscribes before asking its role, and opens a terminal", async () => {
    await boot.startPage();
    await flushPromises();
    expect(document.documentElement.style.getPropertyValue("--bg")).toBe("#282a36");
    expect(console.error).toHaveBeenCalledWith(
      "[font] failed to load Noto Nerd Font Mono from /assets/NotoMonoNerdFontMono-Regular.ttf:", expect.any(Error));
    const order = fake.calls.map((c) => c.cmd);
    expect(order.slice(0, 1)).toEqual(["get_config"]);
    expect(order).toContain("bootstrap_window");
    for (const event of ["terminal:render", "terminal:exit", "window:activate-blank", "ssh:reconnecting", "ssh:connected"]) {
      expect(fake.listenerCount(event)).toBe(1);
    }
    expect(fake.callsOf("bootstrap_window")[0].args).toEqual({ label: "main" });
    expect(fake.callsOf("spawn_tab")[0].args).toEqual({ args: { cols: 100, rows: 30, cell_width_px: 8, cell_height_px: 16 } });
    expect(store.tabStoreView.terminals.value).toHaveLength(1);
  });

  it("shows only the failure when the configuration cannot be read", async () => {
    fake.fail("get_config", "config error: broken");
    await boot.startPage();
    expect(document.body.textContent).toBe("init failed: config error: broken");
    expect(console.error).toHaveBeenCalledWith("init failed", "config error: broken");
  });

  it("adopts the tabs bootstrap_window lists and activates Home for startup_view home", async () => {
    fake.reply("get_config", { ...config, ui: { ...config.ui, startup_view: "home" } });
    fake.reply("bootstrap_window", { mode: "normal", tabs: [info(1), info(2, "ssh")] });
    await boot.startPage();
    await flushPromises();
    expect(store.tabStoreView.terminals.value.map((t) => t.title)).toEqual(["Terminal 1", "SSH 2"]);
    expect(store.tabStoreView.activeId.value).toBe(0);
    expect(fake.callsOf("spawn_tab")).toEqual([]);
  });

  it.each([
    ["terminal", true],
    ["home", false],
  ] as const)("the main window started on %s builds its terminal surface at start: %s", async (view, atStart) => {
    const getContext = vi.spyOn(HTMLCanvasElement.prototype, "getContext");
    fake.reply("get_config", { ...config, ui: { ...config.ui, startup_view: view } });
    fake.reply("bootstrap_window", { mode: "normal", tabs: [info(1)] });
    await boot.startPage();
    await flushPromises();
    expect(getContext.mock.calls.length > 0).toBe(atStart);
    store.activateTab(store.tabStoreView.terminals.value[0].id);
    await flushPromises();
    expect(getContext).toHaveBeenCalled();
  });

  it("started on Home, the main window asks for its hosts before it asks its role", async () => {
    fake.reply("get_config", { ...config, ui: { ...config.ui, startup_view: "home" } });
    fake.reply("bootstrap_window", { mode: "normal", tabs: [info(1)] });
    await boot.startPage();
    await flushPromises();
    const order = fake.calls.map((c) => c.cmd);
    expect(order).toContain("plugin:sql|select");
    expect(order.indexOf("plugin:sql|select")).toBeLessThan(order.indexOf("bootstrap_window"));
    expect(document.querySelector(".host-list-screen")).not.toBeNull();
  });

  it("started on Home, the main window asks for its first hosts while the font still loads, once", async () => {
    let fontLoaded: () => void = () => {};
    vi.stubGlobal("FontFace", class {
      load = () => new Promise<this>((resolve) => (fontLoaded = () => resolve(this)));
    });
    const fonts = { add: vi.fn() };
    Object.defineProperty(document, "fonts", { value: fonts, configurable: true });
    onTestFinished(() => void Reflect.deleteProperty(document, "fonts"));
    fake.reply("get_config", { ...config, ui: { ...config.ui, startup_view: "home" } });
    fake.on("plugin:sql|select", ({ query }) => (String(query).includes("FROM ssh_hosts") ? [HOST_ROW] : []));
    // The first load's read of the first page; a later reload reads every host.
    const hostReads = () => fake.callsOf("plugin:sql|select").filter((c) => (c.args.values as unknown[])[0] === 100);
    const started = boot.startPage();
    await vi.waitFor(() => expect(hostReads()).toHaveLength(1), { timeout: 30_000 });
    expect(document.querySelector(".host-list-screen")).toBeNull();
    fontLoaded();
    await started;
    await flushPromises();
    expect(fonts.add).toHaveBeenCalled();
    expect(document.querySelector(".host-card")?.textContent).toContain("box.test");
    expect(hostReads()).toHaveLength(1);
  });

  // Answered, the first cards are in the mount's own render.
  it.each([
    ["answered", (release: (rows: unknown[]) => void) => release([HOST_ROW]), ".host-card", "box.test"],
    ["failing", (_: unknown, refuse: (error: string) => void) => refuse("disk I/O error"), ".host-list-screen", "Failed to load hosts: disk I/O error"],
  ] as const)("started on Home, the main window mounts once its first hosts read is %s, and shows its outcome", async (_, settle, where, shown) => {
    fake.reply("get_config", { ...config, ui: { ...config.ui, startup_view: "home" } });
    let release: (rows: unknown[]) => void = () => {};
    let refuse: (error: string) => void = () => {};
    const firstHosts = new Promise<unknown[]>((resolve, reject) => {
      release = resolve;
      refuse = reject;
    });
    fake.on("plugin:sql|select", ({ query }) => (String(query).includes("FROM ssh_hosts") ? firstHosts : []));
    const started = boot.startPage();
    await vi.waitFor(() => expect(fake.callsOf("plugin:sql|select").length).toBeGreaterThanOrEqual(2), { timeout: 30_000 });
    await flushPromises();
    expect(document.querySelector(".host-list-screen")).toBeNull();
    settle(release, refuse);
    await started;
    if (where === ".host-card") expect(document.querySelector(where)?.textContent).toContain(shown);
    await flushPromises();
    expect(document.querySelector(where)?.textContent).toContain(shown);
  });

  it("asks for the first hosts only after the lost secrets are marked", async () => {
    fake.reply("get_config", { ...config, ui: { ...config.ui, startup_view: "home" } });
    fake.reply("get_vault_unlock", { snapshot_path: "/vault", was_quarantined: true }).reply("secret_get", null);
    fake.on("plugin:sql|select", ({ query }) => (String(query).includes("FROM ssh_hosts") ? [HOST_ROW] : []));
    await boot.startPage();
    await flushPromises();
    const sql = fake.calls.filter((c) => c.cmd.startsWith("plugin:sql|"));
    const marked = sql.findIndex((c) => String(c.args.query).includes("SET broken = 1"));
    const firstHosts = sql.findIndex((c) => String(c.args.query).includes("FROM ssh_hosts") && (c.args.values as unknown[])[0] === 100);
    expect(marked).toBeGreaterThanOrEqual(0);
    expect(firstHosts).toBeGreaterThan(marked);
  });

  it.each([
    ["main", "terminal"],
    ["window-2", "home"],
  ] as const)("the window %s started on %s reads no hosts before it has asked its role", async (label, view) => {
    fake = new FakeShell(label);
    (await import("../src/shell")).setShell(fake.asShell());
    fake.reply("get_config", { ...config, ui: { ...config.ui, startup_view: view } });
    fake.reply("bootstrap_window", { mode: "normal", tabs: [] }).on("spawn_tab", () => ++nextBackendId);
    await boot.startPage();
    await flushPromises();
    const order = fake.calls.map((c) => (c.cmd === "plugin:sql|select" && String(c.args.query).includes("FROM ssh_hosts") ? "hosts" : c.cmd));
    expect(order).toContain("bootstrap_window");
    if (order.includes("hosts")) expect(order.indexOf("hosts")).toBeGreaterThan(order.indexOf("bootstrap_window"));
  });

  it("stays blank as a reserve window until activated, then opens a panel without an extra terminal", async () => {
    fake.reply("bootstrap_window", { mode: "reserve", tabs: [] });
    await boot.startPage();
    await flushPromises();
    expect(store.tabStoreView.terminals.value).toEqual([]);
    fake.emit("window:activate-blank", { panel: "git", panel_desc: null, panel_title: "Repo" });
    fake.emit("window:activate-blank", null);
    await flushPromises();
    expect(store.tabStoreView.terminals.value.map((t) => t.title)).toEqual(["Repo"]);
    expect(fake.callsOf("spawn_tab")).toEqual([]);
  });

  it("stores and acknowledges frames", async () => {
    await boot.startPage();
    await flushPromises();
    fake.emit("terminal:render", frame(101, 7));
    expect(store.latestFrame(101)?.generation).toBe(7);
    expect(fake.callsOf("ack_render").map((c) => c.args)).toEqual([{ tabId: 101, generation: 7 }]);
  });

  it("closes the window when its last terminal exits, 200 ms later for an SSH pane", async () => {
    vi.useFakeTimers();
    fake.reply("bootstrap_window", { mode: "normal", tabs: [info(1), info(2, "ssh")] });
    await boot.startPage();
    await vi.runOnlyPendingTimersAsync();
    await flushPromises();
    fake.emit("terminal:exit", { tab_id: 1, status: 0 });
    await flushPromises();
    expect(fake.closed).toBe(0);
    fake.emit("terminal:exit", { tab_id: 2, status: 0 });
    await flushPromises();
    expect(fake.closed).toBe(0);
    vi.advanceTimersByTime(controller.SSH_EXIT_CLOSE_DELAY_MS);
    await flushPromises();
    expect(fake.closed).toBe(1);
    expect(fake.callsOf("forget_tab").map((c) => c.args)).toEqual([{ tabId: 1 }, { tabId: 2 }]);
  });

  it("keeps the window of a failed SSH connection open until its error is closed", async () => {
    vi.useFakeTimers();
    fake.reply("bootstrap_window", { mode: "normal", tabs: [info(2, "ssh")] });
    await boot.startPage();
    await vi.runOnlyPendingTimersAsync();
    await flushPromises();
    const error = { tab_id: 0, host_id: 3, host_label: "box", hostname: "box.example", message: "connect: refused", kind: "connect" };
    fake.emit("ssh:connect_error", error);
    fake.emit("terminal:exit", { tab_id: 2, status: null });
    vi.advanceTimersByTime(controller.SSH_EXIT_CLOSE_DELAY_MS);
    await flushPromises();
    expect(fake.closed).toBe(0);
    const close = [...document.querySelectorAll("button")].find((b) => b.textContent?.trim() === "Close")!;
    close.click();
    await flushPromises();
    expect(fake.closed).toBe(1);
  });

  it("marks the panes of a reconnecting host and clears them when it is back", async () => {
    fake.reply("bootstrap_window", { mode: "normal", tabs: [info(2, "ssh")] });
    await boot.startPage();
    await flushPromises();
    fake.emit("ssh:reconnecting", { tab_id: 2, host_id: 3, host_label: "box" });
    expect(store.isReconnecting(2)).toBe(true);
    fake.emit("ssh:connected", { tab_id: 2, host_id: 3, host_label: "box" });
    expect(store.isReconnecting(2)).toBe(false);
  });

  it("tells the backend before the window closes", async () => {
    await boot.startPage();
    await flushPromises();
    fake.emit("window:close_requested", {});
    await flushPromises();
    expect(fake.callsOf("prepare_window_close").map((c) => c.args)).toEqual([{ label: "main" }]);
  });
});

describe("update checks beside the first-run overlay", () => {
  const UPDATE = { version: "0.8.0", currentVersion: "0.7.5", date: null, body: null };
  const checks = () => fake.callsOf("plugin:updater|check").length;
  const overlay = () => document.querySelector(".welcome-overlay");
  const updateDialog = () => document.querySelector(".update-dialog");

  beforeEach(() => {
    fake.reply("plugin:updater|check", UPDATE);
  });

  it.each([
    ["main", "1", 1],
    ["main", null, 0],
    ["window-1", null, 0],
  ])("the window %s with welcomeSeen %s checks %d times at start", async (label, seen, expected) => {
    fake.label = label;
    if (seen !== null) localStorage.setItem("tolmo.welcomeSeen", seen);
    await boot.startPage();
    await flushPromises();
    expect(overlay() !== null).toBe(label === "main" && seen === null);
    expect(checks()).toBe(expected);
  });

  it("checks once the overlay is closed, and only then shows what it found", async () => {
    await boot.startPage();
    await flushPromises();
    expect(overlay()).not.toBeNull();
    (await import("../src/onboarding/welcome")).dismissWelcome();
    await flushPromises();
    expect(overlay()).toBeNull();
    expect(checks()).toBe(1);
    expect(updateDialog()?.textContent).toContain("Update available");
  });

  it("never shows the update dialog over the overlay", async () => {
    await boot.startPage();
    await flushPromises();
    await (await import("../src/update/updaterStore")).checkForUpdate(true);
    await flushPromises();
    expect(overlay()).not.toBeNull();
    expect(updateDialog()).toBeNull();
    (await import("../src/onboarding/welcome")).dismissWelcome();
    await flushPromises();
    expect(updateDialog()?.textContent).toContain("Update available");
  });
});
