// Every way a tab or pane goes: closed, detached to another window, dropped,
// or ended by its program. Each removed pane is disposed first, so that
// whoever keeps state for it can let go.

import * as backend from "../../backend/commandClient";
import type { TerminalExitEvent } from "../../backend/wireTypes";
import { findLeaf, isPanelLeaf, leaves, removeLeaf, terminalLeaves, type LayoutNode } from "../../layout/tree";
import { deleteWorkspace, getWorkspace, setWorkspace, workspaceOfPane } from "../../layout/workspaceRegistry";
import { disposePane } from "../paneDisposers";
import { requestRedraw } from "./paneFrames";
import { activeId, fallbackActiveTab, removeEntry, workspaceEntry } from "./tabList";
import { refreshTabTitle } from "./tabTitle";

export function closePaneNow(paneId: number): void {
  backend.closeTab(paneId).catch(() => {});
}

/** "detach" sends nothing: the tab's backend tabs now belong to another window. */
function removeTab(id: number, mode: "close" | "detach"): void {
  const ws = getWorkspace(id);
  deleteWorkspace(id);
  removeEntry(id);
  if (activeId.value === id) activeId.value = fallbackActiveTab();
  if (!ws) return;
  for (const leaf of leaves(ws.root)) {
    disposePane(leaf.tabId);
    if (mode === "close" && !isPanelLeaf(leaf)) closePaneNow(leaf.tabId);
  }
}

export function closeTab(id: number): void {
  if (workspaceEntry(id)) removeTab(id, "close");
}

export function detachTab(id: number): void {
  if (workspaceEntry(id)) removeTab(id, "detach");
}

/** A tab whose layout lost a pane; a tab left with no pane goes. */
export function setWorkspaceRoot(tabId: number, removedPane: number, newRoot: LayoutNode | null): void {
  if (newRoot === null) {
    deleteWorkspace(tabId);
    removeEntry(tabId);
    if (activeId.value === tabId) activeId.value = fallbackActiveTab();
    return;
  }
  const previous = getWorkspace(tabId)?.focusedTabId;
  let focused: number;
  if (previous !== undefined && previous !== removedPane && findLeaf(newRoot, previous)) focused = previous;
  else focused = (terminalLeaves(newRoot)[0] ?? leaves(newRoot)[0]).tabId;
  setWorkspace(tabId, { root: newRoot, focusedTabId: focused });
  refreshTabTitle(tabId);
  if (activeId.value === tabId) requestRedraw();
}

export function dropPane(tabId: number, pane: number): void {
  disposePane(pane);
  const ws = getWorkspace(tabId);
  if (ws) setWorkspaceRoot(tabId, pane, removeLeaf(ws.root, pane));
}

export function handleTerminalExit(event: TerminalExitEvent): void {
  const paneId = event.tab_id;
  if (paneId === 0) return;
  disposePane(paneId);
  backend.forgetTab(paneId).catch(() => {});
  const tabId = workspaceOfPane(paneId);
  const ws = tabId === undefined ? undefined : getWorkspace(tabId);
  if (tabId !== undefined && ws) setWorkspaceRoot(tabId, paneId, removeLeaf(ws.root, paneId));
}
