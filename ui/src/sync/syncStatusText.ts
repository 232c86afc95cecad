// What the status icon and the Sync section say about the engine's status.

import type { SyncStatus } from "./syncEngine";

export const STALE_AFTER_MS = 15 * 60_000;

export type SyncIconState = "syncing" | "failed" | "stale" | "synced";

export interface SyncIconView {
  state: SyncIconState;
  icon: "cloud" | "cloud-alert" | "cloud-upload" | "cloud-check";
  tooltip: string;
}

function parsedTime(iso: string | null): number | null {
  if (iso === null) return null;
  const ms = Date.parse(iso);
  return Number.isNaN(ms) ? null : ms;
}

export function syncIconView(status: SyncStatus, nowMs: number): SyncIconView {
  if (status.syncing) return { state: "syncing", icon: "cloud", tooltip: "Syncing…" };
  if (status.lastSyncError !== null) {
    return { state: "failed", icon: "cloud-alert", tooltip: `Sync failed: ${status.lastSyncError} — click to retry` };
  }
  const at = parsedTime(status.lastSyncAt);
  if (status.pendingLocalChanges || at === null || nowMs - at >= STALE_AFTER_MS) {
    const tooltip = status.pendingLocalChanges
      ? "Local changes not synced yet — click to sync"
      : "Last sync is a while ago — click to sync";
    return { state: "stale", icon: "cloud-upload", tooltip };
  }
  return {
    state: "synced",
    icon: "cloud-check",
    tooltip: `Synced — last sync ${new Date(at).toLocaleTimeString()}. Click to sync now`,
  };
}

export interface SyncLine {
  text: string;
  failed: boolean;
}

export function syncStatusLine(status: SyncStatus): SyncLine {
  if (status.lastSyncError !== null) return { text: `Last sync failed: ${status.lastSyncError}`, failed: true };
  const at = parsedTime(status.lastSyncAt);
  if (at === null) return { text: "Not synced yet.", failed: false };
  return { text: `Last synced ${new Date(at).toLocaleString()}.`, failed: false };
}
