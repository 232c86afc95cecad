// One layout tree per workspace tab, with an index from pane id to the tab
// holding it. `layoutVersion` moves on every change so derived views recompute.

import { ref } from "vue";
import { leaves, type LayoutNode } from "./tree";

export interface Workspace {
  root: LayoutNode;
  focusedTabId: number;
}

const workspaces = new Map<number, Workspace>();
const paneIndex = new Map<number, number>();

export const layoutVersion = ref(0);

function unindex(tabId: number): void {
  for (const [pane, tab] of paneIndex) if (tab === tabId) paneIndex.delete(pane);
}

export function getWorkspace(tabId: number): Workspace | undefined {
  return workspaces.get(tabId);
}

export function setWorkspace(tabId: number, ws: Workspace): void {
  workspaces.set(tabId, ws);
  unindex(tabId);
  for (const leaf of leaves(ws.root)) paneIndex.set(leaf.tabId, tabId);
  layoutVersion.value += 1;
}

export function deleteWorkspace(tabId: number): void {
  unindex(tabId);
  workspaces.delete(tabId);
  layoutVersion.value += 1;
}

export function workspaceOfPane(paneId: number): number | undefined {
  return paneIndex.get(paneId);
}
