// Tabs, panes and new panels dragged out of this window. While the pointer is
// over another window that window gets throttled "xdrag:hover" events to draw
// a drop preview; on release the backend hands the tabs to it (or to a new
// window) with `attach_tabs`, and it rebuilds the layout in `onTabsAttached`.
// The backend tabs and their programs keep running throughout.

import { ref } from "vue";
import { closeOwnWindow } from "../app/closeGuards";
import { terminalHost } from "../app/terminalHost";
import * as backend from "../backend/commandClient";
import { errorText } from "../backend/errorMarkers";
import type { DragTarget, TabInfo, TabsAttachedEvent } from "../backend/wireTypes";
import { findLeaf, panelDefaultTitle, type PanelKind, type SplitDir } from "../layout/tree";
import { getWorkspace } from "../layout/workspaceRegistry";
import { emitToWindow } from "../backend/emitToWindow";
import { listenOwnWindow, type Unlisten } from "../backend/listenOwnWindow";
import { adoptTabs, openLayoutTab, openPanelTab } from "../stores/tabs/openTabs";
import { insertPanelInto, mergeTabInto } from "../stores/tabs/paneMoves";
import { hostFieldsFromTabInfo } from "../stores/tabs/paneOrigins";
import { detachTab, dropPane } from "../stores/tabs/paneRemoval";
import { type HostFields, moveTabBefore } from "../stores/tabs/tabList";
import { tabStoreView } from "../stores/tabs/tabStoreView";
import { showToast } from "../stores/toasts";
import { clearDropHighlight, hitTestPaneDrop, showDropHighlight } from "../terminal/surface";
import {
  fromMovedNode,
  isMovePayload,
  movedTermIds,
  tabInfoOrigin,
  toMovedNode,
  type MovedNode,
  type MovePayload,
  type WholeTab,
} from "./movedNode";

export const DRAG_START_DISTANCE = 5;
export const TEAR_OFF_DISTANCE = 200;
export const HOVER_INTERVAL = 16;
const MIN_TEAR_OFF_WIDTH = 400;
const MIN_TEAR_OFF_HEIGHT = 300;

export interface ClientPoint {
  x: number;
  y: number;
}

export type DropTarget =
  | { kind: "bar"; beforeId: number | null }
  | { kind: "pane"; slotId: number; targetPaneTabId: number; dir: SplitDir; placeDraggedFirst: boolean };

export type TabBarHitTest = (x: number, y: number) => { beforeId: number | null } | null;

interface MoveSource {
  tree: MovedNode;
  termIds: number[];
  whole?: WholeTab;
  cleanupSource: () => void;
}

interface HoverPayload {
  x: number;
  y: number;
  label: string;
}

/** The pill that follows the pointer while something is dragged over this window. */
export const dragGhost = ref<{ x: number; y: number; label: string } | null>(null);
/** Where a drag over this window's tab bar would insert. */
export const barIndicatorPoint = ref<ClientPoint | null>(null);

const drag = {
  active: false,
  label: "",
  targets: [] as DragTarget[],
  hovered: null as string | null,
  pending: null as { label: string; payload: HoverPayload } | null,
  timer: null as ReturnType<typeof setTimeout> | null,
  lastHoverAt: -Infinity,
};

let clock: () => number = () => performance.now();
let tabBarHitTest: TabBarHitTest | null = null;

/** Replaces the clock that paces hovers (tests). */
export function setDragClock(next: () => number): void {
  clock = next;
}

export function registerTabBarHitTest(test: TabBarHitTest): void {
  tabBarHitTest = test;
}

export function unregisterTabBarHitTest(test: TabBarHitTest): void {
  if (tabBarHitTest === test) tabBarHitTest = null;
}

export function isCrossWindowDragActive(): boolean {
  return drag.active;
}

const ownLabel = () => backend.currentWindowLabel();

export async function beginCrossWindowDrag(label: string): Promise<void> {
  drag.active = true;
  drag.label = label;
  drag.hovered = null;
  drag.targets = [];
  try {
    const targets = await backend.windowDragTargets(ownLabel());
    if (drag.active) drag.targets = targets;
  } catch (err) {
    console.error("window_drag_targets failed:", err);
  }
}

function forgetPendingHover(): void {
  if (drag.timer !== null) clearTimeout(drag.timer);
  drag.timer = null;
  drag.pending = null;
}

function leaveHoveredWindow(): void {
  const left = drag.hovered;
  drag.hovered = null;
  forgetPendingHover();
  if (left) emitToWindow(left, "xdrag:leave", null).catch((err) => console.error("xdrag:leave failed:", err));
}

export function endCrossWindowDrag(): void {
  if (!drag.active) return;
  drag.active = false;
  leaveHoveredWindow();
  drag.targets = [];
}

function flushHover(): void {
  drag.timer = null;
  const pending = drag.pending;
  drag.pending = null;
  if (!pending || pending.label !== drag.hovered) return;
  drag.lastHoverAt = clock();
  emitToWindow(pending.label, "xdrag:hover", pending.payload).catch((err) => console.error("xdrag:hover failed:", err));
}

function queueHover(label: string, payload: HoverPayload): void {
  drag.pending = { label, payload };
  if (drag.timer !== null) return;
  drag.timer = setTimeout(flushHover, Math.max(0, HOVER_INTERVAL - (clock() - drag.lastHoverAt)));
}

function dragTargetAt(sx: number, sy: number): DragTarget | null {
  return drag.targets.find((t) => t.x <= sx && sx <= t.x + t.w && t.y <= sy && sy <= t.y + t.h) ?? null;
}

export function trackPointer(sx: number, sy: number, inside: boolean): void {
  if (!drag.active) return;
  const target = inside ? null : dragTargetAt(sx, sy);
  if (!target) {
    leaveHoveredWindow();
    return;
  }
  if (target.label !== drag.hovered) {
    leaveHoveredWindow();
    drag.hovered = target.label;
  }
  queueHover(target.label, { x: sx - target.content_x, y: sy - target.content_y, label: drag.label });
}

export function isInsideWindow(x: number, y: number): boolean {
  return x >= 0 && x <= window.innerWidth && y >= 0 && y <= window.innerHeight;
}

export function showDragFeedback(event: MouseEvent, label: string, draggedId?: number, barInsert?: boolean): void {
  dragGhost.value = { x: event.clientX, y: event.clientY, label };
  showDropHighlight(event.clientX, event.clientY, draggedId ?? null);
  if (barInsert) barIndicatorPoint.value = { x: event.clientX, y: event.clientY };
  trackPointer(event.screenX, event.screenY, isInsideWindow(event.clientX, event.clientY));
}

export function clearDragFeedback(): void {
  dragGhost.value = null;
  barIndicatorPoint.value = null;
  clearDropHighlight();
}

export function isTearOffGesture(event: MouseEvent, startX: number, startY: number): boolean {
  if (!isInsideWindow(event.clientX, event.clientY) && dragTargetAt(event.screenX, event.screenY)) return true;
  return Math.hypot(event.screenX - startX, event.screenY - startY) >= TEAR_OFF_DISTANCE;
}

// Sources.

function wholeTabSource(tabId: number): MoveSource | null {
  const ws = getWorkspace(tabId);
  const entry = tabStoreView.tabs.value.find((t) => t.id === tabId && t.kind === "workspace");
  if (!ws || !entry) return null;
  const tree = toMovedNode(ws.root, ws.focusedTabId);
  const whole: WholeTab = { title: entry.title };
  if (entry.name !== undefined) whole.name = entry.name;
  if (entry.hostLabel !== undefined) whole.hostLabel = entry.hostLabel;
  if (entry.hostId !== undefined) whole.hostId = entry.hostId;
  if (entry.disableSftp !== undefined) whole.disableSftp = entry.disableSftp;
  return { tree, termIds: movedTermIds(tree), whole, cleanupSource: () => detachTab(tabId) };
}

function paneSource(tabId: number, paneId: number): MoveSource | null {
  const ws = getWorkspace(tabId);
  const leaf = ws ? findLeaf(ws.root, paneId) : null;
  if (!leaf) return null;
  const tree = toMovedNode(leaf, paneId);
  return { tree, termIds: movedTermIds(tree), cleanupSource: () => dropPane(tabId, paneId) };
}

function newPanelSource(kind: PanelKind): MoveSource {
  const desc = { kind };
  return { tree: { kind: "panel", desc, title: panelDefaultTitle(desc), focused: true }, termIds: [], cleanupSource: () => {} };
}

// Release outside the window.

function crossWindowDropAt(sx: number, sy: number): { label: string; x: number; y: number } | null {
  const target = dragTargetAt(sx, sy);
  return target ? { label: target.label, x: sx - target.content_x, y: sy - target.content_y } : null;
}

function sendMove(label: string, x: number | null, y: number | null, source: MoveSource): Promise<void> {
  const payload: MovePayload = { x, y, tree: source.tree, termIds: source.termIds };
  if (source.whole) payload.whole = source.whole;
  return backend.attachTabs({ tabIds: source.termIds, targetLabel: label, payload });
}

async function deliver(source: MoveSource, sx: number, sy: number): Promise<void> {
  const drop = crossWindowDropAt(sx, sy);
  const label = drop?.label ?? (await backend.windowAtScreenPoint(sx, sy, ownLabel()));
  if (label) {
    await sendMove(label, drop?.x ?? null, drop?.y ?? null, source);
    return;
  }
  if (source.termIds.length === 0 && source.tree.kind === "panel") {
    await backend.openPanelWindow(source.tree.desc.kind, source.tree.desc, source.tree.title);
    return;
  }
  const created = await backend.tearOffWindow({
    screenX: sx,
    screenY: sy,
    width: Math.max(MIN_TEAR_OFF_WIDTH, window.innerWidth),
    height: Math.max(MIN_TEAR_OFF_HEIGHT, window.innerHeight),
  });
  await sendMove(created, null, null, source);
}

async function moveOut(source: MoveSource, sx: number, sy: number): Promise<void> {
  // The target is about to receive the tabs: it needs no "xdrag:leave".
  drag.hovered = null;
  forgetPendingHover();
  try {
    await deliver(source, sx, sy);
    source.cleanupSource();
    if (tabStoreView.terminals.value.length === 0) closeOwnWindow();
  } catch (err) {
    console.error("move-out failed:", err);
    showToast({ host: "Local", title: "Move failed", detail: errorText(err), kind: "error" });
  } finally {
    endCrossWindowDrag();
  }
}

async function moveSourceOut(source: MoveSource | null, sx: number, sy: number): Promise<void> {
  if (!source) {
    endCrossWindowDrag();
    return;
  }
  await moveOut(source, sx, sy);
}

export const moveTabOut = (tabId: number, sx: number, sy: number) => moveSourceOut(wholeTabSource(tabId), sx, sy);
export const movePaneOut = (tabId: number, paneId: number, sx: number, sy: number) =>
  moveSourceOut(paneSource(tabId, paneId), sx, sy);
export const moveNewPanelOut = (kind: PanelKind, sx: number, sy: number) => moveOut(newPanelSource(kind), sx, sy);

// Drops inside this window.

export function dropTargetAt(x: number, y: number, draggedTab: number | null = null): DropTarget | null {
  const bar = tabBarHitTest?.(x, y);
  if (bar) return { kind: "bar", beforeId: bar.beforeId };
  const zone = hitTestPaneDrop(x, y, draggedTab);
  if (!zone) return null;
  const { slotId, targetPaneTabId, dir, placeDraggedFirst } = zone;
  return { kind: "pane", slotId, targetPaneTabId, dir, placeDraggedFirst };
}

export function applyDrop(tabId: number, target: DropTarget | null): void {
  if (target?.kind === "bar") moveTabBefore(tabId, target.beforeId);
  else if (target?.kind === "pane") {
    mergeTabInto(tabId, target.slotId, target.targetPaneTabId, target.dir, target.placeDraggedFirst);
  }
}

export function dropTabHere(tabId: number, x: number, y: number): boolean {
  const target = dropTargetAt(x, y, tabId);
  clearDropHighlight();
  if (!target) return false;
  applyDrop(tabId, target);
  return true;
}

export function dropNewPanelHere(kind: PanelKind, x: number, y: number): boolean {
  const target = dropTargetAt(x, y);
  clearDropHighlight();
  if (!target) return false;
  if (target.kind === "bar") moveTabBefore(openPanelTab({ kind }), target.beforeId);
  else insertPanelInto({ kind }, target.slotId, target.targetPaneTabId, target.dir, target.placeDraggedFirst);
  return true;
}

// The window being dragged over, and the one receiving.

export function onDragHover(hover: HoverPayload): void {
  dragGhost.value = { x: hover.x, y: hover.y, label: hover.label };
  barIndicatorPoint.value = { x: hover.x, y: hover.y };
  if (tabBarHitTest?.(hover.x, hover.y)) clearDropHighlight();
  else showDropHighlight(hover.x, hover.y, null);
}

function hostFieldsOf(payload: MovePayload, infos: Map<number, TabInfo>): HostFields {
  if (payload.whole) {
    const { hostLabel, hostId, disableSftp } = payload.whole;
    const fields: HostFields = {};
    if (hostLabel !== undefined) fields.hostLabel = hostLabel;
    if (hostId !== undefined) fields.hostId = hostId;
    if (disableSftp !== undefined) fields.disableSftp = disableSftp;
    return fields;
  }
  const only = payload.termIds.length === 1 ? infos.get(payload.termIds[0]) : undefined;
  return only ? hostFieldsFromTabInfo(only) : {};
}

export function onTabsAttached(event: TabsAttachedEvent): void {
  clearDragFeedback();
  const payload = event.payload;
  if (!isMovePayload(payload)) {
    // The tabs are this window's now whatever came with them: show each as a tab of its own.
    adoptTabs(event.tabs);
    terminalHost().relayout(tabStoreView.activeId.value);
    return;
  }
  const infos = new Map(event.tabs.map((t) => [t.id, t]));
  const target = payload.x !== null && payload.y !== null ? dropTargetAt(payload.x, payload.y) : null;
  const focus = { id: -1 };
  const root = fromMovedNode(payload.tree, tabInfoOrigin(infos), focus);
  const title = payload.whole?.title ?? (root.kind === "leaf" ? root.origin.title : "Terminal");
  const name = typeof payload.whole?.name === "string" && payload.whole.name !== "" ? payload.whole.name : undefined;
  const tab = openLayoutTab(title, root, focus.id, hostFieldsOf(payload, infos), name);
  applyDrop(tab, target);
  terminalHost().relayout(tabStoreView.activeId.value);
}

/** Subscribes this window to hovers, leaves and attaches; afterAttach runs after every attach. */
export async function listenCrossWindowDrag(afterAttach: () => void, beforeAttach = () => {}): Promise<Unlisten[]> {
  return [
    await listenOwnWindow<HoverPayload>("xdrag:hover", onDragHover),
    await listenOwnWindow<unknown>("xdrag:leave", clearDragFeedback),
    await backend.onWindowTabsAttached((event) => {
      beforeAttach();
      onTabsAttached(event);
      afterAttach();
    }),
  ];
}
