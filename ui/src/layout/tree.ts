// The pane layout tree. Trees are immutable values: a change builds new nodes
// along the changed path and keeps untouched subtrees by identity, so callers
// can compare roots to learn whether anything happened.

import { newNodeId } from "./ids";

export type PanelKind = "files" | "git";

export interface PanelDescriptor {
  kind: PanelKind;
  seedHostId?: number;
  seedPath?: string;
  seedTargetTabId?: number;
}

export interface PaneOrigin {
  kind: "terminal" | "ssh" | "panel";
  title: string;
  hostLabel?: string;
  hostId?: number;
  disableSftp?: boolean;
  panel?: PanelDescriptor;
}

export interface LayoutLeaf {
  kind: "leaf";
  id: string;
  tabId: number;
  origin: PaneOrigin;
}

export type SplitDir = "h" | "v";

export interface LayoutSplit {
  kind: "split";
  id: string;
  dir: SplitDir;
  ratio: number;
  a: LayoutNode;
  b: LayoutNode;
}

export type LayoutNode = LayoutLeaf | LayoutSplit;

export const panelSplitRatio: Record<PanelKind, number> = { files: 0.5, git: 0.5 };

export function panelDefaultTitle(desc: PanelDescriptor): string {
  return desc.kind === "git" ? "Git" : "Files";
}

export function newLeaf(tabId: number, origin: PaneOrigin): LayoutLeaf {
  return { kind: "leaf", id: newNodeId(), tabId, origin };
}

export function newSplit(dir: SplitDir, a: LayoutNode, b: LayoutNode, ratio = 0.5): LayoutSplit {
  return { kind: "split", id: newNodeId(), dir, ratio, a, b };
}

export function leaves(node: LayoutNode): LayoutLeaf[] {
  return node.kind === "leaf" ? [node] : [...leaves(node.a), ...leaves(node.b)];
}

export function isPanelLeaf(leaf: LayoutLeaf): boolean {
  return leaf.origin.kind === "panel";
}

export function terminalLeaves(node: LayoutNode): LayoutLeaf[] {
  return leaves(node).filter((l) => !isPanelLeaf(l));
}

export function findLeaf(node: LayoutNode, paneId: number): LayoutLeaf | null {
  if (node.kind === "leaf") return node.tabId === paneId ? node : null;
  return findLeaf(node.a, paneId) ?? findLeaf(node.b, paneId);
}

function withChildren(split: LayoutSplit, a: LayoutNode, b: LayoutNode): LayoutSplit {
  return a === split.a && b === split.b ? split : { ...split, a, b };
}

export function insertBeside(
  root: LayoutNode,
  target: number,
  node: LayoutNode,
  dir: SplitDir,
  placeFirst: boolean,
  ratio = 0.5,
): LayoutNode {
  if (root.kind === "leaf") {
    if (root.tabId !== target) return root;
    return placeFirst ? newSplit(dir, node, root, 1 - ratio) : newSplit(dir, root, node, ratio);
  }
  return withChildren(
    root,
    insertBeside(root.a, target, node, dir, placeFirst, ratio),
    insertBeside(root.b, target, node, dir, placeFirst, ratio),
  );
}

export function removeLeaf(root: LayoutNode, paneId: number): LayoutNode | null {
  if (root.kind === "leaf") return root.tabId === paneId ? null : root;
  const a = removeLeaf(root.a, paneId);
  const b = removeLeaf(root.b, paneId);
  if (a === null) return b;
  if (b === null) return a;
  return withChildren(root, a, b);
}

export const MIN_RATIO = 0.05;
export const MAX_RATIO = 0.95;

export function setRatio(root: LayoutNode, splitId: string, ratio: number): LayoutNode {
  if (root.kind === "leaf") return root;
  if (root.id === splitId) return { ...root, ratio: Math.max(MIN_RATIO, Math.min(MAX_RATIO, ratio)) };
  return withChildren(root, setRatio(root.a, splitId, ratio), setRatio(root.b, splitId, ratio));
}
