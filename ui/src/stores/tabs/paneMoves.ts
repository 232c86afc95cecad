// Focus and rearrangement: a pane focused, a tab merged into another tab's
// layout, a panel inserted beside a pane, a pane moved within its tab or out
// into a tab of its own.

import {
  findLeaf,
  insertBeside,
  isPanelLeaf,
  newLeaf,
  removeLeaf,
  type PanelDescriptor,
  type SplitDir,
} from "../../layout/tree";
import { deleteWorkspace, getWorkspace, setWorkspace } from "../../layout/workspaceRegistry";
import { latestFrame } from "./paneFrames";
import { hostFieldsOf, newPanelLeaf } from "./paneOrigins";
import { setWorkspaceRoot } from "./paneRemoval";
import { activeId, appendTab, removeEntry, workspaceEntry } from "./tabList";
import { refreshTabTitle } from "./tabTitle";

export function focusPane(tabId: number, paneId: number): void {
  const ws = getWorkspace(tabId);
  if (!ws || ws.focusedTabId === paneId || !findLeaf(ws.root, paneId)) return;
  setWorkspace(tabId, { root: ws.root, focusedTabId: paneId });
  refreshTabTitle(tabId);
}

/** The source's panes live on in the target, so nothing is disposed or closed. */
export function mergeTabInto(
  source: number,
  target: number,
  targetPane: number,
  dir: SplitDir,
  placeFirst: boolean,
): number | null {
  if (source === target || !workspaceEntry(source) || !workspaceEntry(target)) return null;
  const from = getWorkspace(source);
  const into = getWorkspace(target);
  if (!from || !into) return null;
  const root = insertBeside(into.root, targetPane, from.root, dir, placeFirst);
  if (root === into.root) return null;
  setWorkspace(target, { root, focusedTabId: from.focusedTabId });
  deleteWorkspace(source);
  removeEntry(source);
  refreshTabTitle(target);
  activeId.value = target;
  return target;
}

export function insertPanelInto(
  desc: PanelDescriptor,
  target: number,
  targetPane: number,
  dir: SplitDir,
  placeFirst: boolean,
  title?: string,
): number | null {
  const ws = workspaceEntry(target) ? getWorkspace(target) : undefined;
  if (!ws) return null;
  const leaf = newPanelLeaf(desc, title);
  const root = insertBeside(ws.root, targetPane, leaf, dir, placeFirst);
  if (root === ws.root) return null;
  setWorkspace(target, { root, focusedTabId: leaf.tabId });
  activeId.value = target;
  return target;
}

export function movePaneWithin(tabId: number, pane: number, target: number, dir: SplitDir, placeFirst: boolean): boolean {
  const ws = getWorkspace(tabId);
  if (pane === target || !ws) return false;
  const leaf = findLeaf(ws.root, pane);
  if (!leaf || !findLeaf(ws.root, target)) return false;
  const moved = newLeaf(pane, leaf.origin);
  const root = insertBeside(removeLeaf(ws.root, pane)!, target, moved, dir, placeFirst);
  setWorkspace(tabId, { root, focusedTabId: isPanelLeaf(moved) ? ws.focusedTabId : pane });
  return true;
}

/** The pane keeps living in the new tab, so it is not disposed. */
export function movePaneToNewTab(tabId: number, pane: number): number | null {
  const ws = getWorkspace(tabId);
  const leaf = ws && findLeaf(ws.root, pane);
  if (!ws || !leaf || ws.root.kind === "leaf") return null;
  setWorkspaceRoot(tabId, pane, removeLeaf(ws.root, pane));
  const title = latestFrame(pane)?.title || leaf.origin.title;
  const entry = appendTab(title, hostFieldsOf(leaf.origin));
  setWorkspace(entry.id, { root: newLeaf(pane, leaf.origin), focusedTabId: pane });
  activeId.value = entry.id;
  return entry.id;
}
