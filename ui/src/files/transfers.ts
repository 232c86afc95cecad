// The window's file transfers. The backend reports progress to every window,
// so an event belongs to an entry only when both its transfer id and its
// consumer id match: ids are counted per page, consumer ids per process.

import { ref } from "vue";
import * as backend from "../backend/commandClient";
import type { TransferProgressEvent } from "../backend/wireTypes";
import { needsAttention, notify } from "../notifications/notificationStore";
import type { Unlisten } from "../backend/listenOwnWindow";
import { consumerHostLabel } from "../stores/paneSftpConsumers";

export type TransferDir = "up" | "down" | "del";

export interface TransferEntry {
  id: number;
  /** "local" for downloads dropped on a local browser, else "sftp:" + consumer id. */
  key: string;
  host: string;
  /** The pane a notification points to, or null when there is none. */
  tabId: number | null;
  /** The consumers whose events may report this transfer (source and destination of a relay). */
  consumers: number[];
  name: string;
  dir: TransferDir;
  transferred: number;
  total: number | null;
  done: boolean;
  error: string | null;
}

export interface TransferStart {
  key: string;
  tabId: number | null;
  consumers: number[];
  name: string;
  dir: TransferDir;
  total?: number | null;
}

export const WATCHED_SUCCESS_LINGER_MS = 2500;

/** The window's transfers in creation order. */
export type TransferList = TransferEntry[];

export const transferList = ref<TransferList>([]);
let lastTransferId = 0;

/** Ids stay exact in a JSON number; the counter will not get near the limit. */
export function newTransferId(): number {
  if (lastTransferId >= Number.MAX_SAFE_INTEGER) throw new Error("transfer ids exhausted");
  lastTransferId += 1;
  return lastTransferId;
}

function hostOf(key: string): string {
  if (key === "local") return "Local";
  const consumer = Number(key.slice("sftp:".length));
  return consumerHostLabel(consumer) ?? "remote host";
}

export function startTransfer(start: TransferStart): number {
  const id = newTransferId();
  const entry: TransferEntry = {
    id,
    key: start.key,
    host: hostOf(start.key),
    tabId: start.tabId,
    consumers: [...start.consumers],
    name: start.name,
    dir: start.dir,
    transferred: 0,
    total: start.total ?? null,
    done: false,
    error: null,
  };
  transferList.value = [...transferList.value, entry];
  return id;
}

function replaceEntry(id: number, change: (entry: TransferEntry) => TransferEntry): void {
  transferList.value = transferList.value.map((e) => (e.id === id ? change(e) : e));
}

export function failTransfer(id: number, text: string): void {
  replaceEntry(id, (e) => ({ ...e, done: true, error: text }));
}

export function dismissTransfer(id: number): void {
  transferList.value = transferList.value.filter((e) => e.id !== id);
}

/** Drops the SFTP client's "sftp:" prefix and a message repeated around a colon. */
export function cleanTransferError(text: string): string {
  const rest = text.replace(/^sftp:\s*/i, "").trim();
  for (let colon = rest.indexOf(":"); colon > 0; colon = rest.indexOf(":", colon + 1)) {
    const head = rest.slice(0, colon);
    if (rest.slice(colon + 1).trimStart() === head) return head;
  }
  return rest;
}

const FINAL_TITLES: Record<TransferDir, [string, string]> = {
  up: ["Upload finished", "Upload failed"],
  down: ["Download finished", "Download failed"],
  del: ["Folder deleted", "Delete failed"],
};

export function onTransferProgress(event: TransferProgressEvent): void {
  const entry = transferList.value.find((e) => e.id === event.transfer_id && e.consumers.includes(event.tab_id));
  if (!entry) return;
  const updated: TransferEntry = {
    ...entry,
    transferred: event.transferred,
    total: event.total ?? entry.total,
    done: event.done,
    error: event.error != null ? cleanTransferError(event.error) : entry.error,
  };
  replaceEntry(entry.id, () => updated);
  if (!event.done) return;
  const failed = event.error != null;
  notify({
    tabId: updated.tabId,
    host: updated.host,
    title: FINAL_TITLES[updated.dir][failed ? 1 : 0],
    detail: updated.name,
    kind: failed ? "error" : "info",
  });
  if (!failed && updated.tabId !== null && !needsAttention(updated.tabId)) {
    setTimeout(() => dismissTransfer(updated.id), WATCHED_SUCCESS_LINGER_MS);
  }
}

/** Made once at page start. */
export function listenTransferProgress(): Promise<Unlisten> {
  return backend.onSftpTransferProgress(onTransferProgress);
}
