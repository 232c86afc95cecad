// Turns a layout tree into pane and divider rectangles.

import type { LayoutNode, SplitDir } from "./tree";

export const DIVIDER_PX = 6;

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface PaneBox extends Box {
  tabId: number;
}

export interface DividerBox extends Box {
  splitId: string;
  dir: SplitDir;
}

export interface LayoutGeometry {
  panes: PaneBox[];
  dividers: DividerBox[];
  splitBoxes: Map<string, Box>;
}

export function computeLayout(root: LayoutNode, x: number, y: number, w: number, h: number): LayoutGeometry {
  const geo: LayoutGeometry = { panes: [], dividers: [], splitBoxes: new Map() };
  walk(root, { x, y, w, h }, geo);
  return geo;
}

function walk(node: LayoutNode, box: Box, geo: LayoutGeometry): void {
  const { x, y, w, h } = box;
  if (node.kind === "leaf") {
    geo.panes.push({
      tabId: node.tabId,
      x: Math.round(x),
      y: Math.round(y),
      w: Math.max(1, Math.round(w)),
      h: Math.max(1, Math.round(h)),
    });
    return;
  }
  geo.splitBoxes.set(node.id, { ...box });
  if (node.dir === "h") {
    const first = Math.round(Math.max(1, w - DIVIDER_PX) * node.ratio);
    walk(node.a, { x, y, w: first, h }, geo);
    geo.dividers.push({ splitId: node.id, dir: "h", x: Math.round(x + first), y: Math.round(y), w: DIVIDER_PX, h: Math.round(h) });
    walk(node.b, { x: x + first + DIVIDER_PX, y, w: w - first - DIVIDER_PX, h }, geo);
  } else {
    const first = Math.round(Math.max(1, h - DIVIDER_PX) * node.ratio);
    walk(node.a, { x, y, w, h: first }, geo);
    geo.dividers.push({ splitId: node.id, dir: "v", x: Math.round(x), y: Math.round(y + first), w: Math.round(w), h: DIVIDER_PX });
    walk(node.b, { x, y: y + first + DIVIDER_PX, w, h: h - first - DIVIDER_PX }, geo);
  }
}

/** The ratio a divider drag at `pointer` gives, measured along the split's direction in its box. */
export function dividerDragRatio(box: Box, dir: SplitDir, pointer: number): number {
  const start = dir === "h" ? box.x : box.y;
  const extent = dir === "h" ? box.w : box.h;
  return (pointer - start) / Math.max(1, extent - DIVIDER_PX);
}
