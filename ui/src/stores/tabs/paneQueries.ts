// Questions about the panes of this window's workspace tabs: where a pane
// is, which hosts are in use, which pane has the focus.

import { isSyntheticId } from "../../layout/ids";
import { findLeaf, isPanelLeaf, leaves, terminalLeaves, type LayoutLeaf } from "../../layout/tree";
import { getWorkspace, workspaceOfPane } from "../../layout/workspaceRegistry";
import { paneSftpHostId } from "../paneSftpConsumers";
import { latestFrame } from "./paneFrames";
import { activeId, tabs, workspaceEntry } from "./tabList";

export interface PaneSummary {
  id: number;
  title: string;
  focused: boolean;
}

export function tabOfPane(paneId: number): number | null {
  return workspaceOfPane(paneId) ?? null;
}

export function firstTerminalPane(tabId: number): number | null {
  const ws = getWorkspace(tabId);
  return (ws && terminalLeaves(ws.root)[0]?.tabId) ?? null;
}

export function paneSummaries(tabId: number): PaneSummary[] {
  const ws = getWorkspace(tabId);
  if (!ws) return [];
  return terminalLeaves(ws.root).map((leaf) => ({
    id: leaf.tabId,
    title: latestFrame(leaf.tabId)?.title || leaf.origin.title,
    focused: leaf.tabId === ws.focusedTabId,
  }));
}

function allLeaves(): LayoutLeaf[] {
  return tabs.value
    .filter((t) => t.kind === "workspace")
    .flatMap((t) => {
      const ws = getWorkspace(t.id);
      return ws ? leaves(ws.root) : [];
    });
}

const sshLeaves = () => allLeaves().filter((l) => l.origin.kind === "ssh");
const panelLeaves = () => allLeaves().filter(isPanelLeaf);

/** Hosts of SSH panes and of the SFTP connections that file panels hold. */
export function hostsInUse(): Set<number> {
  const hosts = new Set<number>();
  for (const leaf of sshLeaves()) if (leaf.origin.hostId !== undefined) hosts.add(leaf.origin.hostId);
  for (const leaf of panelLeaves()) {
    const host = paneSftpHostId(leaf.tabId);
    if (host !== null) hosts.add(host);
  }
  return hosts;
}

export function isHostInUse(hostId: number): boolean {
  return hostsInUse().has(hostId);
}

export function sshPanesOfHost(hostId: number): number[] {
  return sshLeaves()
    .filter((l) => l.origin.hostId === hostId)
    .map((l) => l.tabId);
}

export function isSshPane(paneId: number): boolean {
  const tabId = workspaceOfPane(paneId);
  const leaf = tabId === undefined ? null : findLeaf(getWorkspace(tabId)!.root, paneId);
  return leaf?.origin.kind === "ssh";
}

/** The focused terminal pane of the active workspace tab; null while Home or a panel has focus. */
export function focusedTerminalId(): number | null {
  if (!workspaceEntry(activeId.value)) return null;
  const focused = getWorkspace(activeId.value)?.focusedTabId;
  return focused === undefined || isSyntheticId(focused) ? null : focused;
}
