// Panel panes: their titles and remembered folders, and opening one beside a
// pane of a workspace tab.

import * as backend from "../../backend/commandClient";
import { isSyntheticId } from "../../layout/ids";
import {
  findLeaf,
  insertBeside,
  isPanelLeaf,
  panelSplitRatio,
  terminalLeaves,
  type LayoutLeaf,
  type PanelDescriptor,
  type PanelKind,
} from "../../layout/tree";
import { getWorkspace, setWorkspace, workspaceOfPane } from "../../layout/workspaceRegistry";
import { setSftpPanelShown } from "../sftpPanelShown";
import { newPanelLeaf } from "./paneOrigins";
import { activeId, workspaceEntry } from "./tabList";
import { refreshTabTitle } from "./tabTitle";

function panelLeafOf(paneId: number): { tabId: number; leaf: LayoutLeaf } | null {
  const tabId = workspaceOfPane(paneId);
  const ws = tabId === undefined ? undefined : getWorkspace(tabId);
  const leaf = ws && findLeaf(ws.root, paneId);
  return tabId !== undefined && leaf && isPanelLeaf(leaf) ? { tabId, leaf } : null;
}

export function setPanelTitle(paneId: number, title: string): void {
  const found = panelLeafOf(paneId);
  if (!found || found.leaf.origin.title === title) return;
  const ws = getWorkspace(found.tabId)!;
  found.leaf.origin.title = title;
  setWorkspace(found.tabId, ws);
  if (ws.focusedTabId === paneId) refreshTabTitle(found.tabId);
}

/** Changed in place: a saved or moved panel reopens there, and the layout has not changed. */
export function setPanelSeedPath(paneId: number, path: string): void {
  const panel = panelLeafOf(paneId)?.leaf.origin.panel;
  if (panel && panel.seedPath !== path) panel.seedPath = path;
}

export async function openPanelInActiveTab(kind: PanelKind): Promise<void> {
  const ws = workspaceEntry(activeId.value) ? getWorkspace(activeId.value) : undefined;
  if (ws) await openPanelBesidePane(kind, ws.focusedTabId);
}

/** A files panel beside an SSH pane shows that host; any other panel starts in the pane's working directory. */
export async function openPanelBesidePane(kind: PanelKind, paneId: number): Promise<void> {
  const desc: PanelDescriptor = { kind, seedTargetTabId: paneId };
  const tabId = workspaceOfPane(paneId);
  const leaf = tabId === undefined ? null : findLeaf(getWorkspace(tabId)!.root, paneId);
  if (kind === "files" && leaf?.origin.kind === "ssh" && leaf.origin.hostId !== undefined) {
    desc.seedHostId = leaf.origin.hostId;
  } else if (!isSyntheticId(paneId)) {
    const cwd = await backend.terminalCwd(paneId).catch(() => null);
    if (cwd) desc.seedPath = cwd;
  }
  splitPanelBeside(kind, paneId, desc);
}

/** A panel opens beside a terminal pane; beside another panel only where the layout holds panels alone. */
function splitPanelBeside(kind: PanelKind, paneId: number, desc: PanelDescriptor): void {
  const tabId = workspaceOfPane(paneId);
  const ws = tabId === undefined ? undefined : getWorkspace(tabId);
  if (tabId === undefined || !ws) return;
  const hasTerminals = terminalLeaves(ws.root).length > 0;
  const usable = (l: LayoutLeaf | null) => l !== null && !(isPanelLeaf(l) && hasTerminals);
  let anchor = findLeaf(ws.root, paneId);
  if (!usable(anchor)) anchor = findLeaf(ws.root, ws.focusedTabId);
  if (!anchor || !usable(anchor)) return;
  const root = insertBeside(ws.root, anchor.tabId, newPanelLeaf(desc), "h", false, panelSplitRatio[kind]);
  setWorkspace(tabId, { root, focusedTabId: ws.focusedTabId });
  if (kind === "files" && anchor.origin.kind === "ssh" && anchor.origin.disableSftp !== true) {
    setSftpPanelShown(true);
  }
}
