// One window's tabs: the permanent Home tab, the workspace tabs with their pane
// layouts (kept in the workspace registry), the active tab, and per pane the
// latest render frame. Frames stay out of reactive state; `renderSeq` is the
// signal that the active tab must be drawn again.

import { computed, reactive, ref } from "vue";
import * as backend from "../backend/commandClient";
import type { RenderFrame, SshConnectConfig, TabInfo, TerminalExitEvent } from "../backend/wireTypes";
import { HOME_TAB_ID, isSyntheticId, newPanelPaneId, newTabId } from "../layout/ids";
import {
  findLeaf,
  insertBeside,
  isPanelLeaf,
  leaves,
  newLeaf,
  newSplit,
  panelDefaultTitle,
  panelSplitRatio,
  removeLeaf,
  terminalLeaves,
  type LayoutLeaf,
  type LayoutNode,
  type PanelDescriptor,
  type PanelKind,
  type PaneOrigin,
  type SplitDir,
} from "../layout/tree";
import { deleteWorkspace, getWorkspace, setWorkspace, workspaceOfPane } from "../layout/workspaceRegistry";
import { paneSftpHostId } from "./paneSftpConsumers";
import { disposePane, onPaneDisposed } from "./paneDisposers";
import { setSftpPanelShown, sftpPanelShown } from "./sftpPanelShown";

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

export interface PaneSummary {
  id: number;
  title: string;
  focused: boolean;
}

const tabs = ref<TabEntry[]>([{ id: HOME_TAB_ID, kind: "home", title: "Home" }]);
const activeId = ref(HOME_TAB_ID);
const renderSeq = ref(0);
const latestFrames = new Map<number, RenderFrame>();
const reconnecting = reactive(new Set<number>());

onPaneDisposed((pane) => {
  latestFrames.delete(pane);
  reconnecting.delete(pane);
});

export const tabStoreView = {
  tabs: computed(() => tabs.value),
  terminals: computed(() => tabs.value.filter((t) => t.kind === "workspace")),
  active: computed(() => tabs.value.find((t) => t.id === activeId.value) ?? null),
  activeId: computed(() => activeId.value),
  activeTitle: computed(() => tabs.value.find((t) => t.id === activeId.value)?.title ?? "Tolmo"),
  renderSeq: computed(() => renderSeq.value),
};

function entryOf(id: number): TabEntry | undefined {
  return tabs.value.find((t) => t.id === id);
}

function workspaceEntry(id: number): TabEntry | undefined {
  const entry = entryOf(id);
  return entry?.kind === "workspace" ? entry : undefined;
}

function removeEntry(id: number): void {
  tabs.value = tabs.value.filter((t) => t.id !== id);
}

function fallbackActiveTab(): number {
  return tabs.value.find((t) => t.kind === "workspace")?.id ?? HOME_TAB_ID;
}

function hostFieldsOf(origin: PaneOrigin | TabEntry): HostFields {
  const fields: HostFields = {};
  if (origin.hostLabel !== undefined) fields.hostLabel = origin.hostLabel;
  if (origin.hostId !== undefined) fields.hostId = origin.hostId;
  if (origin.disableSftp !== undefined) fields.disableSftp = origin.disableSftp;
  return fields;
}

// Building blocks.

export function newPanelLeaf(desc: PanelDescriptor, title?: string): LayoutLeaf {
  return newLeaf(newPanelPaneId(), { kind: "panel", title: title || panelDefaultTitle(desc), panel: desc });
}

export function sshPaneOrigin(entry: TabEntry): PaneOrigin {
  return { kind: "ssh", title: entry.title, ...hostFieldsOf(entry) };
}

export function hostFieldsFromTabInfo(info: TabInfo): HostFields {
  if (info.kind !== "ssh") return {};
  const fields: HostFields = {};
  if (info.host_label != null) fields.hostLabel = info.host_label;
  if (info.host_id != null) fields.hostId = info.host_id;
  if (info.disable_sftp != null) fields.disableSftp = info.disable_sftp;
  return fields;
}

function tabInfoTitle(info: TabInfo): string {
  return info.kind === "ssh" ? info.host_label || `SSH ${info.id}` : `Terminal ${info.id}`;
}

export function originFromTabInfo(info: TabInfo): PaneOrigin {
  if (info.kind === "ssh") return { kind: "ssh", title: tabInfoTitle(info), ...hostFieldsFromTabInfo(info) };
  return { kind: "terminal", title: tabInfoTitle(info) };
}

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

function appendTab(title: string, host: HostFields = {}, name?: string): TabEntry {
  const entry: TabEntry = { id: newTabId(), kind: "workspace", title, ...host };
  if (name !== undefined) entry.name = name;
  tabs.value = [...tabs.value, entry];
  return entry;
}

function createSeededTab(title: string, host: HostFields, leafFor: (entry: TabEntry) => LayoutLeaf): number {
  const entry = appendTab(title, host);
  seedWorkspace(entry, leafFor(entry));
  activeId.value = entry.id;
  return entry.id;
}

// Creating tabs.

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

// Changing and removing.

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

export function focusPane(tabId: number, paneId: number): void {
  const ws = getWorkspace(tabId);
  if (!ws || ws.focusedTabId === paneId || !findLeaf(ws.root, paneId)) return;
  setWorkspace(tabId, { root: ws.root, focusedTabId: paneId });
  refreshTabTitle(tabId);
}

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

function setWorkspaceRoot(tabId: number, removedPane: number, newRoot: LayoutNode | null): void {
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
  if (activeId.value === tabId) renderSeq.value += 1;
}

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

export function movePaneToNewTab(tabId: number, pane: number): number | null {
  const ws = getWorkspace(tabId);
  const leaf = ws && findLeaf(ws.root, pane);
  if (!ws || !leaf || ws.root.kind === "leaf") return null;
  setWorkspaceRoot(tabId, pane, removeLeaf(ws.root, pane));
  const title = latestFrames.get(pane)?.title || leaf.origin.title;
  const entry = appendTab(title, hostFieldsOf(leaf.origin));
  setWorkspace(entry.id, { root: newLeaf(pane, leaf.origin), focusedTabId: pane });
  activeId.value = entry.id;
  return entry.id;
}

export function closePaneNow(paneId: number): void {
  backend.closeTab(paneId).catch(() => {});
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

export function storeFrame(frame: RenderFrame): void {
  const tabId = workspaceOfPane(frame.tab_id);
  if (tabId === undefined) return;
  latestFrames.set(frame.tab_id, frame);
  refreshTabTitle(tabId);
  if (tabId === activeId.value) renderSeq.value += 1;
}

export function refreshTabTitle(tabId: number): void {
  const entry = workspaceEntry(tabId);
  const ws = getWorkspace(tabId);
  const leaf = ws && findLeaf(ws.root, ws.focusedTabId);
  if (!entry || !leaf) return;
  const title = isPanelLeaf(leaf)
    ? leaf.origin.title
    : latestFrames.get(leaf.tabId)?.title || entry.name || leaf.origin.title;
  if (title && title !== entry.title) entry.title = title;
}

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

export function setPanelSeedPath(paneId: number, path: string): void {
  const panel = panelLeafOf(paneId)?.leaf.origin.panel;
  if (panel && panel.seedPath !== path) panel.seedPath = path;
}

export async function openPanelInActiveTab(kind: PanelKind): Promise<void> {
  const ws = workspaceEntry(activeId.value) ? getWorkspace(activeId.value) : undefined;
  if (ws) await openPanelBesidePane(kind, ws.focusedTabId);
}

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

export function markReconnecting(paneId: number): void {
  reconnecting.add(paneId);
}

export function clearReconnecting(paneId: number): void {
  reconnecting.delete(paneId);
}

export function isReconnecting(paneId: number): boolean {
  return reconnecting.has(paneId);
}

// Queries.

export function latestFrame(paneId: number): RenderFrame | undefined {
  return latestFrames.get(paneId);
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
    title: latestFrames.get(leaf.tabId)?.title || leaf.origin.title,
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
