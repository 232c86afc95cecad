import { flushPromises, mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DownloadEvent } from "../../src/shell";
import { FakeShell } from "../support/fakeShell";

type Updater = typeof import("../../src/update/updaterStore");
type Prefs = typeof import("../../src/stores/uiPrefs");
let updater: Updater;
let prefs: Prefs;
let fake: FakeShell;

const UPDATE = { version: "0.8.0", currentVersion: "0.7.5", date: null, body: "Faster frames." };
const never = () => new Promise(() => {});

async function mountDialogAndIcon() {
  const modal = (await import("../../src/update/UpdateModal.vue")).default;
  const icon = (await import("../../src/update/UpdateIcon.vue")).default;
  return { modal: mount(modal, { attachTo: document.body }), icon: mount(icon, { attachTo: document.body }) };
}

/** The dialog's heading, texts and buttons in order, one blank between them. */
function dialogText(): string | null {
  const dialog = document.querySelector(".update-dialog");
  if (!dialog) return null;
  return [...dialog.querySelectorAll("h2, p, pre, button")]
    .map((el) => el.textContent!.replace(/\s+/g, " ").trim())
    .join(" ");
}
const button = (label: string) => [...document.querySelectorAll("button")].find((b) => b.textContent?.trim() === label);

beforeEach(async () => {
  vi.resetModules();
  document.body.innerHTML = "";
  fake = new FakeShell("main").reply("plugin:updater|check", UPDATE);
  (await import("../../src/shell")).setShell(fake.asShell());
  updater = await import("../../src/update/updaterStore");
  prefs = await import("../../src/stores/uiPrefs");
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.useRealTimers());

describe("progress", () => {
  it.each([
    ["a known length", [{ event: "Started", data: { contentLength: 100 } }, { event: "Progress", data: { chunkLength: 40 } }, { event: "Progress", data: { chunkLength: 80 } }, { event: "Finished" }], [0, 0.4, 1, 1]],
    ["no length", [{ event: "Started", data: {} }, { event: "Progress", data: { chunkLength: 40 } }, { event: "Finished" }], [null, null, 1]],
  ] as [string, DownloadEvent[], (number | null)[]][])("of a download with %s", (_what, events, reports) => {
    const seen: (number | null)[] = [];
    const track = updater.progressTracker((f) => seen.push(f));
    events.forEach(track);
    expect(seen).toEqual(reports);
  });
});

describe("the update sequence", () => {
  it("downloads, then prepares the windows, installs and restarts", async () => {
    fake.downloadEvents = [{ event: "Started", data: { contentLength: 10 } }, { event: "Progress", data: { chunkLength: 10 } }, { event: "Finished" }];
    fake.on("plugin:process|restart", never);
    await mountDialogAndIcon();
    await updater.checkForUpdate(true);
    await flushPromises();
    expect(dialogText()).toBe(
      "Update available Tolmo 0.8.0 is available (you have 0.7.5). The update is downloaded and verified, then Tolmo restarts. Faster frames. Later Install & Restart",
    );
    button("Install & Restart")!.click();
    await flushPromises();
    expect(fake.calls.map((c) => c.cmd).filter((c) => c !== "plugin:updater|check")).toEqual([
      "plugin:updater|download", "prepare_for_update", "plugin:updater|install", "plugin:process|restart",
    ]);
    expect(fake.callsOf("prepare_for_update")[0].args).toEqual({ currentLabel: "main" });
    expect(updater.useUpdater().status.value).toBe("installing");
    expect(updater.useUpdater().progress.value).toBe(1);
    expect(dialogText()).toContain("Installing… Tolmo will restart.");
    expect(button("Later")).toBeUndefined();
  });

  it.each([
    ["download", "plugin:updater|download", "update 0.8.0 refused: bad signature", ["plugin:updater|download"]],
    ["install", "plugin:updater|install", "disk full", ["plugin:updater|download", "prepare_for_update", "plugin:updater|install"]],
    ["restart", null, "unreachable: process did not exit after install", ["plugin:updater|download", "prepare_for_update", "plugin:updater|install", "plugin:process|restart"]],
  ])("shows a failed %s, touching no window before the download is verified", async (_step, cmd, error, calls) => {
    if (cmd) fake.fail(cmd, error);
    await mountDialogAndIcon();
    await updater.checkForUpdate(true);
    await updater.installUpdate();
    await flushPromises();
    expect(fake.calls.map((c) => c.cmd).filter((c) => c !== "plugin:updater|check")).toEqual(calls);
    expect(dialogText()).toBe(
      `Update failed The update could not be installed. You can keep using the current version and try again later. ${error} Close`,
    );
    expect(console.error).toHaveBeenCalledWith("[updater] install failed:", expect.anything());
    button("Close")!.click();
    await flushPromises();
    expect(updater.useUpdater().status.value).toBe("idle");
    expect(dialogText()).toBeNull();
  });

  it("shows an unknown download length as a pulsing bar, and ignores checks meanwhile", async () => {
    fake.downloadEvents = [{ event: "Started", data: {} }];
    fake.on("plugin:updater|download", never);
    await mountDialogAndIcon();
    await updater.checkForUpdate(true);
    void updater.installUpdate();
    await flushPromises();
    expect(document.querySelector(".fill.pulsing")).not.toBeNull();
    expect(dialogText()).toMatch(/Downloading…$/);
    await updater.checkForUpdate(true);
    expect(fake.callsOf("plugin:updater|check")).toHaveLength(1);
    expect(updater.useUpdater().status.value).toBe("downloading");
  });
});

describe("checks", () => {
  it.each([
    ["a manual check", true, true, "Could not check for updates manifest: connection refused Close"],
    ["an automatic check", false, false, null],
  ])("%s that fails says so only when asked", async (_what, manual, shown, text) => {
    fake.fail("plugin:updater|check", "manifest: connection refused");
    await mountDialogAndIcon();
    await updater.checkForUpdate(manual);
    await flushPromises();
    expect(dialogText()).toBe(text);
    expect(document.body.textContent).not.toContain("up to date");
    expect(updater.useUpdater().status.value).toBe(shown ? "checkfailed" : "idle");
    expect(console.error).toHaveBeenCalledWith("[updater] check failed:", "manifest: connection refused");
  });

  it.each([
    ["a manual check", true, "You're up to date You're running the latest version of Tolmo. Close", "uptodate"],
    ["an automatic check", false, null, "idle"],
  ])("%s that finds nothing", async (_what, manual, text, status) => {
    fake.reply("plugin:updater|check", null);
    await mountDialogAndIcon();
    await updater.checkForUpdate(manual);
    await flushPromises();
    expect(dialogText()).toBe(text);
    expect(updater.useUpdater().status.value).toBe(status);
  });

  it("opens no dialog for an automatic find when auto-open is off; the icon opens it, Later keeps it", async () => {
    prefs.applyUiPrefs({ ...prefs.uiPrefs, auto_open_update_dialog: false });
    await mountDialogAndIcon();
    await updater.checkForUpdate();
    await flushPromises();
    expect(dialogText()).toBeNull();
    const icon = document.querySelector<HTMLButtonElement>(".update-icon")!;
    expect(icon.title).toBe("Tolmo 0.8.0 available — click to update");
    icon.click();
    await flushPromises();
    expect(dialogText()).toContain("Update available");
    button("Later")!.click();
    await flushPromises();
    expect(dialogText()).toBeNull();
    expect(updater.useUpdater().status.value).toBe("available");
    expect(document.querySelector(".update-icon")).not.toBeNull();
  });

  it("a manual check while an update waits shows it again and looks no further", async () => {
    prefs.applyUiPrefs({ ...prefs.uiPrefs, auto_open_update_dialog: false });
    await mountDialogAndIcon();
    await updater.checkForUpdate();
    await flushPromises();
    expect(dialogText()).toBeNull();
    await updater.checkForUpdate(true);
    await flushPromises();
    expect(dialogText()).toContain("Update available");
    expect(fake.callsOf("plugin:updater|check")).toHaveLength(1);
  });

  it.each([
    ["main", false, 3],
    ["main", true, 0],
    ["window-2", false, 0],
  ])("the window %s, held back %s, checks by itself %d times in twelve hours", async (label, heldBack, checks) => {
    vi.useFakeTimers();
    fake.reply("plugin:updater|check", null);
    const stop = updater.scheduleUpdateChecks(label, () => heldBack);
    for (let i = 0; i < 2; i++) await vi.advanceTimersByTimeAsync(updater.UPDATE_CHECK_INTERVAL);
    expect(fake.callsOf("plugin:updater|check")).toHaveLength(checks);
    stop();
    await vi.advanceTimersByTimeAsync(updater.UPDATE_CHECK_INTERVAL);
    expect(fake.callsOf("plugin:updater|check")).toHaveLength(checks);
  });
});
