import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { UiPrefs } from "../src/backend/wireTypes";
import { FakeShell, flush } from "./support/fakeShell";

type Prefs = typeof import("../src/stores/uiPrefs");
type Toasts = typeof import("../src/stores/toasts");

let prefs: Prefs;
let toasts: Toasts;
let fake: FakeShell;

const stored: UiPrefs = {
  toast_notifications: false, notification_sounds: false, notification_sounds_background_only: true,
  confirm_close_running: false, show_hidden_files: true, show_size: false, show_changed_date: true,
  show_created_date: true, auto_open_update_dialog: false, startup_view: "home",
};

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  fake = new FakeShell();
  (await import("../src/shell")).setShell(fake.asShell());
  prefs = await import("../src/stores/uiPrefs");
  toasts = await import("../src/stores/toasts");
});
afterEach(() => vi.useRealTimers());

describe("ui preferences", () => {
  it("starts from the backend's defaults", () => {
    expect({ ...prefs.uiPrefs }).toEqual({
      toast_notifications: true, notification_sounds: true, notification_sounds_background_only: false,
      confirm_close_running: true, show_hidden_files: false, show_size: true, show_changed_date: false,
      show_created_date: false, auto_open_update_dialog: true, startup_view: "terminal",
    });
  });

  it("takes the stored record without touching storage or saving when no legacy key exists", async () => {
    localStorage.setItem("tolmo.other", "x");
    prefs.applyUiPrefs(stored);
    await flush();
    expect({ ...prefs.uiPrefs }).toEqual(stored);
    expect(fake.callsOf("set_ui_prefs")).toEqual([]);
    expect(localStorage.getItem("tolmo.other")).toBe("x");
  });

  it.each([
    ["1", true], ["true", true], ["", true], ["0", false],
  ])("legacy toastsEnabled %j gives toasts %s, removes both keys and saves once", async (value, on) => {
    localStorage.setItem("tolmo.toastsEnabled", value);
    localStorage.setItem("tolmo.showHiddenFiles", "whatever");
    prefs.applyUiPrefs({ ...stored, toast_notifications: !on });
    await flush();
    expect(prefs.uiPrefs.toast_notifications).toBe(on);
    expect(localStorage.getItem("tolmo.toastsEnabled")).toBeNull();
    expect(localStorage.getItem("tolmo.showHiddenFiles")).toBeNull();
    expect(fake.callsOf("set_ui_prefs")).toHaveLength(1);
  });

  it.each([
    ["1", true], ["true", false], ["0", false],
  ])("legacy showHiddenFiles %j gives hidden files %s", (value, shown) => {
    localStorage.setItem("tolmo.showHiddenFiles", value);
    prefs.applyUiPrefs({ ...stored, show_hidden_files: !shown });
    expect(prefs.uiPrefs.show_hidden_files).toBe(shown);
    expect(fake.callsOf("set_ui_prefs")[0].args.ui).toMatchObject({ show_hidden_files: shown });
  });

  it("saves all ten fields on every setter and ignores a failed save", async () => {
    fake.fail("set_ui_prefs", "config error: read-only");
    prefs.setStartupView("home");
    prefs.setShowSize(false);
    await flush();
    const sent = fake.callsOf("set_ui_prefs").map((c) => c.args.ui as UiPrefs);
    expect(sent).toHaveLength(2);
    expect(Object.keys(sent[1])).toHaveLength(10);
    expect(sent[1]).toMatchObject({ startup_view: "home", show_size: false });
    expect(prefs.uiPrefs.startup_view).toBe("home");
  });
});

describe("toasts", () => {
  beforeEach(() => vi.useFakeTimers());

  it("numbers toasts from 1, defaults to info and expires each after its duration", () => {
    toasts.showToast({ host: "Local", title: "Move failed", kind: "error" });
    toasts.showToast({ host: "box", title: "Connection lost", detail: "Reconnecting…" }, 8000);
    expect(toasts.toastQueue.value.map((t) => [t.id, t.kind])).toEqual([[1, "error"], [2, "info"]]);
    vi.advanceTimersByTime(5000);
    expect(toasts.toastQueue.value.map((t) => t.id)).toEqual([2]);
    vi.advanceTimersByTime(3000);
    expect(toasts.toastQueue.value).toEqual([]);
  });

  it("drops toasts while they are switched off, even if switched on within the duration", () => {
    prefs.setToastNotifications(false);
    toasts.showToast({ host: "x", title: "t" });
    prefs.setToastNotifications(true);
    vi.advanceTimersByTime(1000);
    expect(toasts.toastQueue.value).toEqual([]);
  });

  it("removes a dismissed toast at once; its timer later does nothing", () => {
    toasts.showToast({ host: "x", title: "a" });
    toasts.showToast({ host: "x", title: "b" }, 10_000);
    toasts.dismissToast(1);
    expect(toasts.toastQueue.value.map((t) => t.title)).toEqual(["b"]);
    vi.advanceTimersByTime(5000);
    expect(toasts.toastQueue.value.map((t) => t.title)).toEqual(["b"]);
  });

  it("shows twenty toasts raised at once", async () => {
    const { mount } = await import("@vue/test-utils");
    const Toasts = (await import("../src/components/Toasts.vue")).default;
    const wrapper = mount(Toasts, { attachTo: document.body });
    for (let i = 0; i < 20; i++) toasts.showToast({ host: "h", title: `t${i}`, kind: i % 2 ? "error" : "info" });
    await flush();
    await wrapper.vm.$nextTick();
    const shown = document.body.querySelectorAll(".toast");
    expect(shown).toHaveLength(20);
    expect(document.body.querySelectorAll(".toast.error")).toHaveLength(10);
    (document.body.querySelector(".toast-dismiss") as HTMLButtonElement).click();
    expect(toasts.toastQueue.value).toHaveLength(19);
    wrapper.unmount();
  });
});
