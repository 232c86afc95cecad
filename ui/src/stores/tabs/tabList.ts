// One window's ordered tab list, with the permanent Home tab first, and the
// active tab.

import { ref } from "vue";
import { HOME_TAB_ID, newTabId } from "../../layout/ids";

export interface HostFields {
  hostLabel?: string;
  hostId?: number;
  disableSftp?: boolean;
}

export interface TabEntry extends HostFields {
  id: number;
  kind: "home" | "workspace";
  title: string;
  /** A name the user gave the tab (a saved workspace's label); it stands in for its panes' default titles. */
  name?: string;
}

export const tabs = ref<TabEntry[]>([{ id: HOME_TAB_ID, kind: "home", title: "Home" }]);
export const activeId = ref(HOME_TAB_ID);

export function entryOf(id: number): TabEntry | undefined {
  return tabs.value.find((t) => t.id === id);
}

export function workspaceEntry(id: number): TabEntry | undefined {
  const entry = entryOf(id);
  return entry?.kind === "workspace" ? entry : undefined;
}

export function removeEntry(id: number): void {
  tabs.value = tabs.value.filter((t) => t.id !== id);
}

export function fallbackActiveTab(): number {
  return tabs.value.find((t) => t.kind === "workspace")?.id ?? HOME_TAB_ID;
}

export function appendTab(title: string, host: HostFields = {}, name?: string): TabEntry {
  const entry: TabEntry = { id: newTabId(), kind: "workspace", title, ...host };
  if (name !== undefined) entry.name = name;
  tabs.value = [...tabs.value, entry];
  return entry;
}

export function activateTab(id: number): void {
  if (entryOf(id)) activeId.value = id;
}

export function moveTabBefore(id: number, beforeId: number | null): void {
  const moving = entryOf(id);
  if (!moving || moving.kind === "home") return;
  const rest = tabs.value.filter((t) => t.id !== id);
  let index = beforeId === null ? -1 : rest.findIndex((t) => t.id === beforeId);
  if (index < 0) index = rest.length;
  if (index === 0 && rest[0]?.kind === "home") index = 1;
  tabs.value = [...rest.slice(0, index), moving, ...rest.slice(index)];
}
