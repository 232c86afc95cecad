// What a connect opened, kept until its connection comes up. A "Shell +
// Files" connect opens an SSH pane and a files panel beside it; when the
// connection fails for good (a refused key, a wrong password, a closed port,
// an unknown name, no usable login) the backend ends the SSH pane, and the
// panel that was opened for it goes too, so a refused connect leaves no tab
// behind.

import { getWorkspace, workspaceOfPane } from "../layout/workspaceRegistry";
import { isPanelLeaf, leaves } from "../layout/tree";
import { onPaneDisposed } from "../stores/paneDisposers";
import { dropPane } from "../stores/tabs/paneRemoval";

/** SSH pane id → host id, for panes whose connection has not come up yet. */
const pending = new Map<number, number>();
/** SSH panes whose connection failed for good; their exit takes their companion panels along. */
const failed = new Set<number>();

onPaneDisposed((pane) => {
  pending.delete(pane);
  failed.delete(pane);
});

/** The connect flow opened this SSH pane; it waits for its connection. */
export function watchConnect(pane: number, hostId: number): void {
  pending.set(pane, hostId);
}

function panesOfHost(hostId: number): number[] {
  return [...pending].filter(([, host]) => host === hostId).map(([pane]) => pane);
}

export function noteHostConnected(hostId: number): void {
  for (const pane of panesOfHost(hostId)) pending.delete(pane);
}

export function noteHostConnectFailedForGood(hostId: number): void {
  for (const pane of panesOfHost(hostId)) {
    pending.delete(pane);
    failed.add(pane);
  }
}

/** Before a failed SSH pane leaves its layout: drops the panels opened for it. */
export function dropPanelsOfFailedConnect(pane: number): void {
  if (!failed.delete(pane)) return;
  const tabId = workspaceOfPane(pane);
  const ws = tabId === undefined ? undefined : getWorkspace(tabId);
  if (tabId === undefined || !ws) return;
  const companions = leaves(ws.root).filter((l) => isPanelLeaf(l) && l.origin.panel?.seedTargetTabId === pane);
  for (const leaf of companions) dropPane(tabId, leaf.tabId);
}
