// Dragging file list entries onto a folder of a file list of this window.
// Targets are found from the DOM attributes the browsers write; the source
// browser decides what a drop means, handing it to the target browser's
// registered handler when the target is another store.

import { ref, shallowRef } from "vue";
import { parentDir } from "./localPaths";

export type FileSourceKind = "local" | "sftp";

export interface FileDragItem {
  source: FileSourceKind;
  /** The consumer id of a remote entry; the owning panel's pane id (or null) for a local one. */
  srcTabId: number | null;
  path: string;
  name: string;
  isDir: boolean;
}

export interface FileDropTarget {
  kind: FileSourceKind;
  /** The list's data-sftp-tab; null when a local list has none. */
  tabId: number | null;
  dir: string;
}

export type DropHandler = (items: FileDragItem[], folder: string) => void;

export const draggedFiles = shallowRef<FileDragItem[] | null>(null);
export const fileDragGhost = ref<{ x: number; y: number; label: string } | null>(null);
export const fileDropTarget = shallowRef<FileDropTarget | null>(null);

const DRAG_THRESHOLD_SQ = 25;
const handlers = new Map<string, DropHandler>();

const handlerKey = (kind: FileSourceKind, tabId: number | null) => `${kind}:${tabId ?? "none"}`;

export function registerDropHandler(kind: FileSourceKind, tabId: number | null, handler: DropHandler): void {
  handlers.set(handlerKey(kind, tabId), handler);
}

/** Removes the entry only while it still holds this handler, so a successor under the key stays. */
export function unregisterDropHandler(kind: FileSourceKind, tabId: number | null, handler: DropHandler): void {
  const key = handlerKey(kind, tabId);
  if (handlers.get(key) === handler) handlers.delete(key);
}

export function dispatchDrop(target: FileDropTarget, items: FileDragItem[]): void {
  if (items.length === 0) return;
  handlers.get(handlerKey(target.kind, target.tabId))?.(items, target.dir);
}

function tabIdOf(el: Element): number | null {
  const text = el.getAttribute("data-sftp-tab");
  if (text === null || text === "") return null;
  const id = Number(text);
  return Number.isFinite(id) ? id : null;
}

function kindOf(el: Element): FileSourceKind {
  return el.getAttribute("data-sftp-kind") === "local" ? "local" : "sftp";
}

export function findFileDropTarget(x: number, y: number): FileDropTarget | null {
  const hit = document.elementFromPoint(x, y);
  if (!hit) return null;
  const row = hit.closest("[data-sftp-folder]");
  if (row) return { kind: kindOf(row), tabId: tabIdOf(row), dir: row.getAttribute("data-sftp-folder") ?? "" };
  const list = hit.closest("[data-sftp-list]");
  if (list) return { kind: kindOf(list), tabId: tabIdOf(list), dir: list.getAttribute("data-sftp-cwd") || "/" };
  return null;
}

/** A drop onto the items' own store where each item already is, or is, the folder. */
export function dropChangesNothing(items: FileDragItem[], target: FileDropTarget): boolean {
  const first = items[0];
  const sameStore =
    first.source === "local" ? target.kind === "local" : target.kind === "sftp" && target.tabId === first.srcTabId;
  return sameStore && items.every((item) => item.path === target.dir || parentDir(item.path) === target.dir);
}

/** Target lookup for remote drops needs a consumer id; a local list works without a tab id. */
function usable(target: FileDropTarget | null): target is FileDropTarget {
  return target !== null && (target.kind === "local" || target.tabId !== null);
}

export function startFileDrag(
  items: FileDragItem[],
  down: MouseEvent,
  onDrop: (target: FileDropTarget) => void,
  onClick: () => void,
): void {
  if (down.button !== 0 || items.length === 0) return;
  const start = { x: down.clientX, y: down.clientY };
  const label = items.length === 1 ? items[0].name : `${items.length} items`;
  let active = false;

  const onMove = (e: MouseEvent) => {
    if (!active) {
      const dx = e.clientX - start.x;
      const dy = e.clientY - start.y;
      if (dx * dx + dy * dy < DRAG_THRESHOLD_SQ) return;
      active = true;
      draggedFiles.value = items;
    }
    fileDragGhost.value = { x: e.clientX, y: e.clientY, label };
    const target = findFileDropTarget(e.clientX, e.clientY);
    fileDropTarget.value = usable(target) && !dropChangesNothing(items, target) ? target : null;
  };
  const onUp = (e: MouseEvent) => {
    window.removeEventListener("mousemove", onMove);
    window.removeEventListener("mouseup", onUp);
    draggedFiles.value = null;
    fileDragGhost.value = null;
    fileDropTarget.value = null;
    if (!active) {
      onClick();
      return;
    }
    const target = findFileDropTarget(e.clientX, e.clientY);
    if (usable(target)) onDrop(target);
  };
  window.addEventListener("mousemove", onMove);
  window.addEventListener("mouseup", onUp);
}
