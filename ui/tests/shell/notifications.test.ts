import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell } from "../support/fakeShell";
import { importTabStore, type TabStore } from "../support/tabStore";

type Notes = typeof import("../../src/notifications/notificationStore");
type Store = TabStore;

let notes: Notes;
let store: Store;
let focus: typeof import("../../src/stores/windowFocus");
let toasts: typeof import("../../src/stores/toasts");
let prefs: typeof import("../../src/stores/uiPrefs");
let sounds: { chime: number; bell: number };
let nextId: number;

beforeEach(async () => {
  vi.resetModules();
  nextId = 100;
  sounds = { chime: 0, bell: 0 };
  vi.doMock("../../src/notifications/sounds", () => ({
    playChime: async () => void sounds.chime++,
    playBell: async () => void sounds.bell++,
  }));
  const fake = new FakeShell();
  fake.on("spawn_tab", () => ++nextId);
  (await import("../../src/shell")).setShell(fake.asShell());
  notes = await import("../../src/notifications/notificationStore");
  store = await importTabStore();
  focus = await import("../../src/stores/windowFocus");
  toasts = await import("../../src/stores/toasts");
  prefs = await import("../../src/stores/uiPrefs");
});

const tick = () => new Promise((r) => setTimeout(r, 0));

async function twoTabs(): Promise<{ first: number; second: number }> {
  const first = await store.openTerminalTab(80, 24, 8, 16);
  const second = await store.openTerminalTab(80, 24, 8, 16);
  return { first, second };
}

const note = (tabId: number, title = "Build", body = "done") => ({ tab_id: tabId, source: "osc9", title, body });

describe("what a notification leaves behind", () => {
  it.each([
    // focused, from the active tab?, entries, toasts, marked
    [true, true, 0, 0, false],
    [false, true, 1, 1, false],
    [true, false, 1, 1, true],
    [false, false, 1, 1, true],
  ])("window focused %s, active tab %s: %i entries, %i toasts, mark %s", async (focused, fromActive, entries, shown, marked) => {
    const { first, second } = await twoTabs();
    focus.windowFocused.value = focused;
    notes.onTerminalNotification(note(fromActive ? 102 : 101));
    expect(notes.notifications.value).toHaveLength(entries);
    expect(toasts.toastQueue.value).toHaveLength(shown);
    expect(notes.attentionTabs.value.has(first)).toBe(marked);
    expect(notes.attentionTabs.value.has(second)).toBe(false);
    expect(sounds.chime).toBe(1);
  });

  it("reads empty fields as the owning tab's and marks nothing for an unknown pane", async () => {
    await twoTabs();
    notes.onTerminalNotification(note(101, "", ""));
    notes.onTerminalNotification(note(999, "", ""));
    expect(notes.notifications.value.map((e) => [e.host, e.title, e.detail])).toEqual([
      ["Local", "Notification", "A program requested attention"],
      ["Local", "Notification", "Terminal"],
    ]);
    expect([...notes.attentionTabs.value]).toHaveLength(1);
  });

  it("rings a bell without an entry or a toast, and only marks a tab that is not looked at", async () => {
    const { first } = await twoTabs();
    notes.onTerminalNotification({ tab_id: 102, source: "bell", title: "", body: "" });
    expect(notes.attentionTabs.value.size).toBe(0);
    notes.onTerminalNotification({ tab_id: 101, source: "bell", title: "", body: "" });
    expect([...notes.attentionTabs.value]).toEqual([first]);
    expect(notes.notifications.value).toEqual([]);
    expect(toasts.toastQueue.value).toEqual([]);
    expect(sounds.bell).toBe(2);
  });

  it.each([
    [true, false, true, 1],
    [false, false, true, 0],
    [true, true, true, 0],
    [true, true, false, 1],
  ])("sounds %s, background only %s, focused %s: %i chimes", async (on, backgroundOnly, focused, chimes) => {
    await twoTabs();
    prefs.setNotificationSounds(on);
    prefs.setNotificationSoundsBackgroundOnly(backgroundOnly);
    focus.windowFocused.value = focused;
    notes.onTerminalNotification(note(101));
    expect(sounds.chime).toBe(chimes);
    expect(notes.notifications.value).toHaveLength(1);
  });
});

describe("reading and clearing", () => {
  it("visiting a tab clears its mark and reads its entries; focusing the window reads the active tab's", async () => {
    const { first, second } = await twoTabs();
    notes.onTerminalNotification(note(101));
    focus.windowFocused.value = false;
    await tick();
    notes.onTerminalNotification(note(102));
    expect(notes.unreadCount.value).toBe(2);
    focus.windowFocused.value = true;
    await tick();
    expect(notes.notifications.value.map((e) => [e.tabId, e.read])).toEqual([[102, true], [101, false]]);
    store.activateTab(first);
    await tick();
    expect(notes.attentionTabs.value.has(first)).toBe(false);
    expect(notes.unreadCount.value).toBe(0);
    store.activateTab(second);
    notes.onTerminalNotification(note(101));
    store.closeTab(first);
    await tick();
    expect(notes.attentionTabs.value.size).toBe(0);
  });

  it("keeps the newest hundred, newest first", async () => {
    await twoTabs();
    for (let i = 1; i <= 101; i++) notes.notify({ tabId: 101, host: "Local", title: `n${i}`, detail: "" });
    expect(notes.notifications.value).toHaveLength(100);
    expect(notes.notifications.value[0].title).toBe("n101");
    expect(notes.notifications.value[99].title).toBe("n2");
    notes.markAllRead();
    expect(notes.unreadCount.value).toBe(0);
    notes.clearNotifications();
    expect(notes.notifications.value).toEqual([]);
  });

  it.each([
    [59_000, "just now"],
    [61_000, "1m ago"],
    [3 * 3600_000, "3h ago"],
    [25 * 3600_000, new Date(0).toLocaleDateString()],
  ])("an entry %i ms old reads %j", (age, text) => {
    expect(notes.relativeTime(0, age)).toBe(text);
  });

  it.each([
    [1, "1"],
    [9, "9"],
    [12, "9+"],
  ])("an unread count of %i shows %j", (count, badge) => {
    expect(notes.unreadBadge(count)).toBe(badge);
  });
});
