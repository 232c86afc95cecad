// The window-neutral form of a layout that travels with moved tabs: no node
// ids, no panel pane ids, no terminal origins. The receiving window issues its
// own ids and rebuilds origins from the backend's description of each tab.

import type { TabInfo } from "../backend/wireTypes";
import { newPanelPaneId } from "../layout/ids";
import { isPanelLeaf, newLeaf, newSplit, type LayoutNode, type PanelDescriptor, type PaneOrigin, type SplitDir } from "../layout/tree";
import { originFromTabInfo } from "../stores/tabs/paneOrigins";

export type MovedNode =
  | { kind: "split"; dir: SplitDir; ratio: number; a: MovedNode; b: MovedNode }
  | { kind: "term"; tabId: number; focused: boolean }
  | { kind: "panel"; desc: PanelDescriptor; title: string; focused: boolean };

export interface WholeTab {
  title: string;
  /** The name the user gave the tab (a saved workspace's label), kept in the window it moves to. */
  name?: string;
  hostLabel?: string;
  hostId?: number;
  disableSftp?: boolean;
}

export interface MovePayload {
  x: number | null;
  y: number | null;
  tree: MovedNode;
  termIds: number[];
  whole?: WholeTab;
}

export function toMovedNode(node: LayoutNode, focusedPane: number): MovedNode {
  if (node.kind === "split") {
    return { kind: "split", dir: node.dir, ratio: node.ratio, a: toMovedNode(node.a, focusedPane), b: toMovedNode(node.b, focusedPane) };
  }
  const focused = node.tabId === focusedPane;
  if (isPanelLeaf(node)) return { kind: "panel", desc: { ...node.origin.panel! }, title: node.origin.title, focused };
  return { kind: "term", tabId: node.tabId, focused };
}

export function movedTermIds(node: MovedNode): number[] {
  if (node.kind === "split") return [...movedTermIds(node.a), ...movedTermIds(node.b)];
  return node.kind === "term" ? [node.tabId] : [];
}

export type OriginOf = (tabId: number) => PaneOrigin;

/** Builds a layout of this window; focus.id becomes the pane of the node marked focused. */
export function fromMovedNode(node: MovedNode, originOf: OriginOf, focus: { id: number }): LayoutNode {
  if (node.kind === "split") {
    return newSplit(node.dir, fromMovedNode(node.a, originOf, focus), fromMovedNode(node.b, originOf, focus), node.ratio);
  }
  const leaf =
    node.kind === "panel"
      ? newLeaf(newPanelPaneId(), { kind: "panel", title: node.title, panel: node.desc })
      : newLeaf(node.tabId, originOf(node.tabId));
  if (node.focused) focus.id = leaf.tabId;
  return leaf;
}

/** Origins from the backend's list of the moved tabs; a tab it did not list is a plain terminal. */
export function tabInfoOrigin(infos: Map<number, TabInfo>): OriginOf {
  return (id) => {
    const info = infos.get(id);
    return info ? originFromTabInfo(info) : { kind: "terminal", title: `Terminal ${id}` };
  };
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null;

function isMovedNode(v: unknown, depth: number): v is MovedNode {
  if (!isObject(v) || depth > 64) return false;
  if (v.kind === "term") return Number.isInteger(v.tabId);
  if (v.kind === "panel") return isObject(v.desc) && (v.desc.kind === "files" || v.desc.kind === "git") && typeof v.title === "string";
  return (
    v.kind === "split" &&
    (v.dir === "h" || v.dir === "v") &&
    typeof v.ratio === "number" &&
    v.ratio > 0 &&
    v.ratio < 1 &&
    isMovedNode(v.a, depth + 1) &&
    isMovedNode(v.b, depth + 1)
  );
}

/** A payload another window's page sent along with moved tabs, in the shape this page reads. */
export function isMovePayload(v: unknown): v is MovePayload {
  const coordinate = (c: unknown) => c === null || typeof c === "number";
  return (
    isObject(v) &&
    coordinate(v.x) &&
    coordinate(v.y) &&
    Array.isArray(v.termIds) &&
    v.termIds.every(Number.isInteger) &&
    isMovedNode(v.tree, 0)
  );
}
