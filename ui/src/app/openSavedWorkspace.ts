// Reopening a saved workspace into a fresh tab: splits with their saved
// direction and ratio, panels with their saved descriptor, local shells
// started in their saved folder. The folder goes to spawn_tab only; nothing
// is ever typed into a restored shell. One failed step closes everything the
// restore opened.

import * as backend from "../backend/commandClient";
import { leaves, newLeaf, newSplit, terminalLeaves, type LayoutNode } from "../layout/tree";
import { loadSavedWorkspace, type SavedNode } from "../stores/savedWorkspaces";
import { newPanelLeaf, openLayoutTab } from "../stores/tabStore";
import { showToast } from "../stores/toasts";
import { isValidSavedNode } from "./savedLayoutCheck";
import { terminalHost } from "./terminalHost";

type SavedLeaf = Extract<SavedNode, { kind: "leaf" }>;

/** Opens an SSH leaf's host again; the SSH connect flow installs it. */
export type SshLeafOpener = (leaf: SavedLeaf) => Promise<LayoutNode>;

let openSshLeaf: SshLeafOpener = async (leaf) => {
  throw new Error(`cannot reconnect to ${leaf.origin.hostLabel ?? "an SSH host"} from this window`);
};

export function setSshLeafOpener(opener: SshLeafOpener): void {
  openSshLeaf = opener;
}

async function spawnLocal(cwd: string | undefined, spawned: number[]): Promise<LayoutNode> {
  const host = terminalHost();
  const { cols, rows } = host.hostGridSize();
  const cell = host.cellMetrics();
  const id = await backend.spawnTab({
    cols,
    rows,
    cellWidthPx: Math.round(cell.cellWidthPx * cell.dpr),
    cellHeightPx: Math.round(cell.cellHeightPx * cell.dpr),
    cwd,
  });
  spawned.push(id);
  return newLeaf(id, { kind: "terminal", title: "Terminal" });
}

async function rebuild(node: SavedNode, spawned: number[]): Promise<LayoutNode> {
  if (node.kind === "split") {
    const a = await rebuild(node.a, spawned);
    const b = await rebuild(node.b, spawned);
    return newSplit(node.dir, a, b, node.ratio);
  }
  if (node.origin.kind === "panel") return newPanelLeaf({ ...node.origin.panel! }, node.origin.title);
  if (node.origin.kind === "ssh") {
    const leaf = await openSshLeaf(node);
    if (leaf.kind === "leaf") spawned.push(leaf.tabId);
    return leaf;
  }
  return spawnLocal(node.cwd, spawned);
}

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

export async function openSavedWorkspace(id: number): Promise<number | null> {
  const saved = await loadSavedWorkspace(id).catch((err) => {
    console.error("failed to load saved workspace:", err);
    return null;
  });
  if (!saved || !isValidSavedNode(saved.root)) {
    showToast({ kind: "error", host: "Local", title: "Could not load workspace", detail: "The saved layout is missing or unreadable." });
    return null;
  }
  const spawned: number[] = [];
  let root: LayoutNode;
  try {
    root = await rebuild(saved.root, spawned);
  } catch (err) {
    for (const pane of spawned) backend.closeTab(pane).catch(() => {});
    showToast({ kind: "error", host: "Local", title: "Could not open workspace", detail: errorText(err) });
    return null;
  }
  const focus = (terminalLeaves(root)[0] ?? leaves(root)[0]).tabId;
  const tab = openLayoutTab(saved.label, root, focus);
  terminalHost().relayout(tab);
  terminalHost().focusTerminalInput();
  return tab;
}
