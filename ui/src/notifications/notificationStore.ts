// The window's notification list, its unread count and the tabs that need
// attention. What is recorded depends on whether the user is looking: a
// notification about the active tab of a focused window leaves no trace.

import { computed, ref, watch } from "vue";
import type { TerminalNotificationEvent } from "../backend/wireTypes";
import { tabOfPane } from "../stores/tabs/paneQueries";
import type { TabEntry } from "../stores/tabs/tabList";
import { tabStoreView } from "../stores/tabs/tabStoreView";
import { showToast, type ToastKind } from "../stores/toasts";
import { uiPrefs } from "../stores/uiPrefs";
import { playBell, playChime } from "./sounds";
import { windowFocused } from "../stores/windowFocus";

export interface NotificationEntry {
  id: number;
  /** The tab or pane it is about; null for none (a file transfer of a browser without a pane). */
  tabId: number | null;
  host: string;
  title: string;
  detail: string;
  kind: ToastKind;
  at: number;
  read: boolean;
}

export interface NotificationInput {
  tabId: number | null;
  host: string;
  title: string;
  detail: string;
  kind?: ToastKind;
}

export const MAX_NOTIFICATIONS = 100;

const entries = ref<NotificationEntry[]>([]);
const attention = ref<ReadonlySet<number>>(new Set());
let counter = 0;
let now: () => number = () => Date.now();

export const notifications = computed(() => entries.value);
export const unreadCount = computed(() => entries.value.filter((e) => !e.read).length);
export const attentionTabs = computed(() => attention.value);

/** Replaces the clock entries are stamped with (tests). */
export function setNotificationClock(clock: () => number): void {
  now = clock;
}

/** The tab whose id this is, or the workspace tab holding a pane with this id. */
export function owningTab(id: number | null): TabEntry | null {
  if (id === null) return null;
  const list = tabStoreView.tabs.value;
  const direct = list.find((t) => t.id === id);
  if (direct) return direct;
  const holder = tabOfPane(id);
  return holder === null ? null : (list.find((t) => t.id === holder) ?? null);
}

export function needsAttention(id: number | null): boolean {
  const owner = owningTab(id);
  return !windowFocused.value || owner === null || owner.id !== tabStoreView.activeId.value;
}

export function shouldPlaySound(): boolean {
  return uiPrefs.notification_sounds && !(uiPrefs.notification_sounds_background_only && windowFocused.value);
}

function markAttention(id: number | null): void {
  const owner = owningTab(id);
  if (!owner || owner.id === tabStoreView.activeId.value) return;
  attention.value = new Set([...attention.value, owner.id]);
}

export function notify(input: NotificationInput): void {
  if (shouldPlaySound()) void playChime();
  if (!needsAttention(input.tabId)) return;
  counter += 1;
  const entry: NotificationEntry = { ...input, kind: input.kind ?? "info", id: counter, at: now(), read: false };
  entries.value = [entry, ...entries.value].slice(0, MAX_NOTIFICATIONS);
  showToast({ host: input.host, title: input.title, detail: input.detail, kind: entry.kind });
  markAttention(input.tabId);
}

export function ringBell(tabId: number): void {
  if (shouldPlaySound()) void playBell();
  if (needsAttention(tabId)) markAttention(tabId);
}

export function onTerminalNotification(event: TerminalNotificationEvent): void {
  if (event.source === "bell") {
    ringBell(event.tab_id);
    return;
  }
  const owner = owningTab(event.tab_id);
  notify({
    tabId: event.tab_id,
    host: owner?.hostLabel ?? "Local",
    title: event.title || "Notification",
    detail: event.body || owner?.title || "A program requested attention",
  });
}

export function markAllRead(): void {
  if (!entries.value.some((e) => !e.read)) return;
  entries.value = entries.value.map((e) => ({ ...e, read: true }));
}

export function markTabRead(tabId: number): void {
  const owned = (e: NotificationEntry) => !e.read && owningTab(e.tabId)?.id === tabId;
  if (!entries.value.some(owned)) return;
  entries.value = entries.value.map((e) => (owned(e) ? { ...e, read: true } : e));
}

export function clearNotifications(): void {
  entries.value = [];
}

watch(
  () => tabStoreView.activeId.value,
  (active) => {
    markTabRead(active);
    if (attention.value.has(active)) attention.value = new Set([...attention.value].filter((id) => id !== active));
  },
);

watch(
  () => tabStoreView.tabs.value,
  (list) => {
    const ids = new Set(list.map((t) => t.id));
    const kept = [...attention.value].filter((id) => ids.has(id));
    if (kept.length !== attention.value.size) attention.value = new Set(kept);
  },
);

watch(windowFocused, (focused) => {
  if (focused) markTabRead(tabStoreView.activeId.value);
});

/** The relative age of an entry as the panel shows it. */
export function relativeTime(at: number, current: number): string {
  const s = Math.floor((current - at) / 1000);
  if (s < 60) return "just now";
  const m = Math.floor(s / 60);
  if (m < 60) return `${m}m ago`;
  const h = Math.floor(m / 60);
  if (h < 24) return `${h}h ago`;
  return new Date(at).toLocaleDateString();
}

export function unreadBadge(count: number): string {
  return count > 9 ? "9+" : String(count);
}
