// Every way a workspace tab comes into being: a new terminal, an SSH
// connection, a panel, a moved-in or restored layout, backend tabs adopted at
// start-up. Each new tab goes at the end of the list and becomes active.

import * as backend from "../../backend/commandClient";
import type { SshConnectConfig, TabInfo } from "../../backend/wireTypes";
import {
  isPanelLeaf,
  newLeaf,
  newSplit,
  panelSplitRatio,
  type LayoutLeaf,
  type LayoutNode,
  type PanelDescriptor,
  type PaneOrigin,
} from "../../layout/tree";
import { setWorkspace, workspaceOfPane } from "../../layout/workspaceRegistry";
import { sftpPanelShown } from "../sftpPanelShown";
import { hostFieldsFromTabInfo, newPanelLeaf, sshPaneOrigin, tabInfoTitle } from "./paneOrigins";
import { activeId, appendTab, entryOf, fallbackActiveTab, tabs, type HostFields, type TabEntry } from "./tabList";

/** An SSH shell gets a files panel beside it while the user keeps one open for SSH hosts. */
function seedWorkspace(entry: TabEntry, leaf: LayoutLeaf): void {
  const withFiles =
    !isPanelLeaf(leaf) && entry.hostId !== undefined && entry.disableSftp !== true && sftpPanelShown.value;
  const root: LayoutNode = withFiles
    ? newSplit(
        "h",
        leaf,
        newPanelLeaf({ kind: "files", seedHostId: entry.hostId, seedTargetTabId: leaf.tabId }),
        panelSplitRatio.files,
      )
    : leaf;
  setWorkspace(entry.id, { root, focusedTabId: leaf.tabId });
}

function createSeededTab(title: string, host: HostFields, leafFor: (entry: TabEntry) => LayoutLeaf): number {
  const entry = appendTab(title, host);
  seedWorkspace(entry, leafFor(entry));
  activeId.value = entry.id;
  return entry.id;
}

export async function openTerminalTab(
  cols: number,
  rows: number,
  cellWidthPx: number,
  cellHeightPx: number,
  cwd?: string,
): Promise<number> {
  const paneId = await backend.spawnTab({ cols, rows, cellWidthPx, cellHeightPx, cwd });
  return createSeededTab("Terminal", {}, () => newLeaf(paneId, { kind: "terminal", title: "Terminal" }));
}

export async function openSshTab(
  config: SshConnectConfig,
  cols: number,
  rows: number,
  cellWidthPx: number,
  cellHeightPx: number,
  hostId: number,
  hostLabel: string,
): Promise<number> {
  const paneId = await backend.connectSshHost({ config, cols, rows, cellWidthPx, cellHeightPx });
  return createSeededTab(hostLabel, { hostLabel, hostId, disableSftp: config.disable_sftp }, (entry) =>
    newLeaf(paneId, sshPaneOrigin(entry)),
  );
}

export function openSftpTab(hostId: number, label: string): number {
  return createSeededTab(label, { hostLabel: label, hostId }, () =>
    newPanelLeaf({ kind: "files", seedHostId: hostId }),
  );
}

export function openPanelTab(desc: PanelDescriptor, title?: string): number {
  const leaf = newPanelLeaf(desc, title);
  return createSeededTab(leaf.origin.title, {}, () => leaf);
}

/** A moved-in or restored layout; a name the user gave it stands in for its panes' default titles. */
export function openLayoutTab(
  title: string,
  root: LayoutNode,
  focusedPaneId: number,
  host: HostFields = {},
  name?: string,
): number {
  const entry = appendTab(title, host, name);
  setWorkspace(entry.id, { root, focusedTabId: focusedPaneId });
  activeId.value = entry.id;
  return entry.id;
}

/** A layout opened under a name the user chose: the tab keeps it until a program sets a title. */
export function openNamedLayoutTab(name: string, root: LayoutNode, focusedPaneId: number): number {
  return openLayoutTab(name, root, focusedPaneId, {}, name);
}

export function adoptTabs(list: TabInfo[]): void {
  for (const info of list) {
    if (info.id === 0 || workspaceOfPane(info.id) !== undefined) continue;
    const entry = appendTab(tabInfoTitle(info), hostFieldsFromTabInfo(info));
    const origin: PaneOrigin = info.kind === "ssh" ? sshPaneOrigin(entry) : { kind: "terminal", title: entry.title };
    seedWorkspace(entry, newLeaf(info.id, origin));
  }
  const active = entryOf(activeId.value);
  if ((!active || active.kind === "home") && tabs.value.some((t) => t.kind === "workspace")) {
    activeId.value = fallbackActiveTab();
  }
}
