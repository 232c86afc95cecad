// What the SSH dialogs of this window show. The backend sends its SSH events
// to every window and names only the host, so a window shows a dialog only
// for a host it uses (an SSH pane or a files panel on it). Host-key questions
// wait one per host and are shown one at a time in arrival order: a second
// host's question never replaces the first's.

import { computed, shallowRef, watch } from "vue";
import type {
  HostKeyFirstConnectEvent,
  HostKeyMismatchEvent,
  SshConnectErrorEvent,
  SshConnectedEvent,
} from "../backend/wireTypes";
import { layoutVersion } from "../layout/workspaceRegistry";
import { isHostInUse, sshPanesOfHost } from "../stores/tabs/paneQueries";
import { tabStoreView } from "../stores/tabs/tabStoreView";

/** Pending first-seen key questions, one per host, in arrival order. */
const questions = shallowRef<HostKeyFirstConnectEvent[]>([]);
/** Hosts whose question this window has been showing; theirs go when the window stops using the host. */
const claimed = new Set<number>();

export const hostKeyMismatch = shallowRef<HostKeyMismatchEvent | null>(null);
export const connectError = shallowRef<SshConnectErrorEvent | null>(null);

function usesHost(hostId: number): boolean {
  return isHostInUse(hostId);
}

// Pane changes move layoutVersion or the tab list; either may change which hosts this window uses.
const hostsChanged = computed(() => [layoutVersion.value, tabStoreView.tabs.value]);

/** The question this window shows now: the oldest one of a host it uses. */
export const shownHostKeyQuestion = computed<HostKeyFirstConnectEvent | null>(() => {
  void hostsChanged.value;
  return questions.value.find((q) => usesHost(q.host_id)) ?? null;
});

watch(shownHostKeyQuestion, (shown) => {
  if (shown) claimed.add(shown.host_id);
});

// A question whose host left this window (its tab closed) has nobody to answer it here.
watch(hostsChanged, () => {
  const gone = questions.value.filter((q) => claimed.has(q.host_id) && !usesHost(q.host_id));
  for (const q of gone) dropQuestion(q.host_id);
});

function dropQuestion(hostId: number): void {
  claimed.delete(hostId);
  if (questions.value.some((q) => q.host_id === hostId)) {
    questions.value = questions.value.filter((q) => q.host_id !== hostId);
  }
}

/** A newer question of the same host replaces its older one in place. */
export function onHostKeyFirstConnect(event: HostKeyFirstConnectEvent): void {
  const at = questions.value.findIndex((q) => q.host_id === event.host_id);
  questions.value = at < 0 ? [...questions.value, event] : questions.value.map((q, i) => (i === at ? event : q));
}

/** The user answered: the question of that host about that key is done. */
export function settleHostKeyQuestion(hostId: number, fingerprint: string): void {
  if (questions.value.some((q) => q.host_id === hostId && q.fingerprint === fingerprint)) dropQuestion(hostId);
}

export function onHostKeyMismatch(event: HostKeyMismatchEvent): void {
  if (usesHost(event.host_id)) hostKeyMismatch.value = event;
}

export function closeHostKeyMismatch(): void {
  hostKeyMismatch.value = null;
}

/** The backend went past the question (connected, or gave up): nothing is left to answer. */
export function onHostConnected(event: SshConnectedEvent): void {
  dropQuestion(event.host_id);
}

/**
 * The server turned down one shell channel of a connection that stays up: the tab it
 * was for ends, the connection and its other panes go on.
 */
export function isRefusedChannel(event: SshConnectErrorEvent): boolean {
  return event.kind === "channel";
}

export function onConnectError(event: SshConnectErrorEvent): void {
  if (isRefusedChannel(event)) {
    // Only a window with a shell of that host opened the tab that ended; its pane is
    // still there, as the backend tells the reason before it ends the tab.
    if (sshPanesOfHost(event.host_id).length > 0) connectError.value = event;
    return;
  }
  dropQuestion(event.host_id);
  if (!usesHost(event.host_id)) return;
  // The refused changed key is already explained by its own warning.
  if (hostKeyMismatch.value?.host_id === event.host_id) {
    console.warn(`[ssh] connection to ${event.host_label} refused after a changed host key: ${event.message}`);
    return;
  }
  connectError.value = event;
}

export function clearConnectError(): void {
  connectError.value = null;
}
