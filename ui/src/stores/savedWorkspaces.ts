// Named pane layouts the user can reopen from the "+" menu. The stored tree
// is id-free: which panes were local shells (and where), SSH sessions to which
// saved host, panels, and how they were split. Device-local: the rows refer
// to this installation's host ids.

import * as backend from "../backend/commandClient";
import { getDb, nowIso } from "../data/db";
import { isPanelLeaf, leaves, type LayoutNode, type PaneOrigin, type PanelDescriptor, type SplitDir } from "../layout/tree";
import { getWorkspace } from "../layout/workspaceRegistry";

export const SAVED_TREE_VERSION = 1;

export interface SavedPanel {
  kind: PanelDescriptor["kind"];
  seedHostId?: number;
  seedPath?: string;
}

export interface SavedOrigin {
  kind: PaneOrigin["kind"];
  title: string;
  hostLabel?: string;
  hostId?: number;
  disableSftp?: boolean;
  panel?: SavedPanel;
}

export type SavedNode =
  | { kind: "leaf"; origin: SavedOrigin; cwd?: string }
  | { kind: "split"; dir: SplitDir; ratio: number; a: SavedNode; b: SavedNode };

export interface SavedWorkspaceRow {
  id: number;
  label: string;
  created_at: string;
  updated_at: string;
}

export function savedOrigin(origin: PaneOrigin): SavedOrigin {
  const saved: SavedOrigin = { kind: origin.kind, title: origin.title };
  if (origin.hostLabel !== undefined) saved.hostLabel = origin.hostLabel;
  if (origin.hostId !== undefined) saved.hostId = origin.hostId;
  if (origin.disableSftp !== undefined) saved.disableSftp = origin.disableSftp;
  if (origin.panel) {
    const panel: SavedPanel = { kind: origin.panel.kind };
    if (origin.panel.seedHostId !== undefined) panel.seedHostId = origin.panel.seedHostId;
    if (origin.panel.seedPath !== undefined) panel.seedPath = origin.panel.seedPath;
    saved.panel = panel;
  }
  return saved;
}

export function toSavedNode(node: LayoutNode, cwds: Map<number, string>): SavedNode {
  if (node.kind === "split") {
    return { kind: "split", dir: node.dir, ratio: node.ratio, a: toSavedNode(node.a, cwds), b: toSavedNode(node.b, cwds) };
  }
  const leaf: SavedNode = { kind: "leaf", origin: savedOrigin(node.origin) };
  const cwd = cwds.get(node.tabId);
  if (cwd !== undefined) leaf.cwd = cwd;
  return leaf;
}

async function terminalCwds(root: LayoutNode): Promise<Map<number, string>> {
  const panes = leaves(root).filter((l) => !isPanelLeaf(l)).map((l) => l.tabId);
  const answers = await Promise.all(panes.map((id) => backend.terminalCwd(id).catch(() => null)));
  const cwds = new Map<number, string>();
  panes.forEach((id, i) => {
    const cwd = answers[i];
    if (cwd) cwds.set(id, cwd);
  });
  return cwds;
}

export async function saveWorkspace(tabId: number, label: string): Promise<void> {
  const ws = getWorkspace(tabId);
  if (!ws) return;
  const root = toSavedNode(ws.root, await terminalCwds(ws.root));
  const tree = JSON.stringify({ v: SAVED_TREE_VERSION, root });
  await getDb().execute(
    "INSERT INTO saved_workspaces (label, tree_json, created_at, updated_at) VALUES ($1, $2, $3, $3)",
    [label, tree, nowIso()],
  );
}

export function listSavedWorkspaces(): Promise<SavedWorkspaceRow[]> {
  return getDb().select<SavedWorkspaceRow>(
    "SELECT id, label, created_at, updated_at FROM saved_workspaces ORDER BY label COLLATE NOCASE",
    [],
  );
}

export async function deleteSavedWorkspace(id: number): Promise<void> {
  await getDb().execute("DELETE FROM saved_workspaces WHERE id = $1", [id]);
}

/** The saved label and tree, or null when the row is missing or its tree unreadable. */
export async function loadSavedWorkspace(id: number): Promise<{ label: string; root: unknown } | null> {
  const rows = await getDb().select<{ label: string; tree_json: string }>(
    "SELECT label, tree_json FROM saved_workspaces WHERE id = $1",
    [id],
  );
  const row = rows[0];
  if (!row) return null;
  let tree: unknown;
  try {
    tree = JSON.parse(row.tree_json);
  } catch {
    return null;
  }
  if (typeof tree !== "object" || tree === null) return null;
  const { v, root } = tree as { v?: unknown; root?: unknown };
  if (v !== SAVED_TREE_VERSION || root === undefined) return null;
  return { label: row.label, root };
}
