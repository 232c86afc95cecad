// Reopening a saved workspace into a fresh tab: splits with their saved
// direction and ratio, panels with their saved descriptor, local shells
// started in their saved folder, SSH panes connected to their saved host
// again. The folder goes to spawn_tab only; nothing is ever typed into a
// restored shell. One failed step closes everything the restore opened.

import * as backend from "../backend/commandClient";
import { errorText } from "../backend/errorMarkers";
import { getHost } from "../data/addressBookStore";
import { leaves, newLeaf, newSplit, terminalLeaves, type LayoutNode } from "../layout/tree";
import { buildConnectConfig, measuredTerminalSize } from "../ssh/connectHost";
import { loadSavedWorkspace, type SavedNode } from "../stores/savedWorkspaces";
import { openNamedLayoutTab } from "../stores/tabs/openTabs";
import { newPanelLeaf } from "../stores/tabs/paneOrigins";
import { tabStoreView } from "../stores/tabs/tabStoreView";
import { showToast } from "../stores/toasts";
import { isValidSavedNode } from "./savedLayoutCheck";
import { terminalHost } from "./terminalHost";

type SavedLeaf = Extract<SavedNode, { kind: "leaf" }>;

async function spawnLocal(cwd: string | undefined, spawned: number[]): Promise<LayoutNode> {
  const id = await backend.spawnTab({ ...measuredTerminalSize(), cwd });
  spawned.push(id);
  return newLeaf(id, { kind: "terminal", title: "Terminal" });
}

/** Connects the leaf's host again; a host deleted since gives a local shell in its place. */
async function openSshLeaf(leaf: SavedLeaf, spawned: number[]): Promise<LayoutNode> {
  const host = leaf.origin.hostId === undefined ? null : await getHost(leaf.origin.hostId);
  if (!host) {
    const label = leaf.origin.hostLabel;
    showToast(
      {
        kind: "error",
        host: label || "SSH",
        title: "Host no longer exists",
        detail: `"${label || leaf.origin.title}" was removed — opened a local shell in its place.`,
      },
      6000,
    );
    return spawnLocal(leaf.cwd, spawned);
  }
  const config = await buildConnectConfig(host);
  config.disable_sftp = false;
  config.disable_ssh = false;
  const id = await backend.connectSshHost({ config, ...measuredTerminalSize() });
  spawned.push(id);
  return newLeaf(id, leaf.origin);
}

async function rebuild(node: SavedNode, spawned: number[]): Promise<LayoutNode> {
  if (node.kind === "split") {
    const a = await rebuild(node.a, spawned);
    const b = await rebuild(node.b, spawned);
    return newSplit(node.dir, a, b, node.ratio);
  }
  if (node.origin.kind === "panel") return newPanelLeaf({ ...node.origin.panel! }, node.origin.title);
  if (node.origin.kind === "ssh") return openSshLeaf(node, spawned);
  return spawnLocal(node.cwd, spawned);
}

export async function openSavedWorkspace(id: number): Promise<number | null> {
  const saved = await loadSavedWorkspace(id).catch((err) => {
    console.error("failed to load saved workspace:", err);
    return null;
  });
  if (!saved || !isValidSavedNode(saved.root)) {
    showToast({ kind: "error", host: "Workspace", title: "Could not load workspace", detail: "The saved layout is missing or unreadable." });
    return null;
  }
  terminalHost().relayout(tabStoreView.activeId.value);
  const spawned: number[] = [];
  let root: LayoutNode;
  try {
    root = await rebuild(saved.root, spawned);
  } catch (err) {
    console.error("workspace restore failed:", err);
    for (const pane of spawned) backend.closeTab(pane).catch(() => {});
    const detail = errorText(err) || "One of its connections failed.";
    showToast({ kind: "error", host: "Workspace", title: "Could not open workspace", detail }, 6000);
    return null;
  }
  const focus = (terminalLeaves(root)[0] ?? leaves(root)[0]).tabId;
  const tab = openNamedLayoutTab(saved.label, root, focus);
  terminalHost().relayout(tab);
  terminalHost().focusTerminalInput();
  return tab;
}
