// The tab bar's measurements and the pure decisions drawn from them: labels,
// how many tabs fit, where popups go, and the spring that stretches a tab
// dragged past the strip's end.

import { shortcutText } from "../keybindings/keyCapLabels";
import type { KeyPlatform } from "../keybindings/platform";
import { isPanelLeaf, leaves } from "../layout/tree";
import { getWorkspace } from "../layout/workspaceRegistry";
import type { TabEntry } from "../stores/tabs/tabList";

export const TAB = {
  barHeight: 34,
  pillHeight: 24,
  minWidth: 110,
  maxWidth: 200,
  homeWidth: 40,
  gap: 6,
  hitSlack: 8,
  indicatorHeight: 18,
  popupMargin: 8,
  popupMinHeight: 120,
  sidePadding: 16,
  overflowButton: 36,
  reserve: 24,
  clickSuppressMs: 300,
  settleMs: 240,
} as const;

export const SPRING = { softLimit: 14, gain: 0.5, stiffness: 2400, damping: 44 } as const;

/** The "+" button's tooltip, naming the keys that open a new tab on this platform. */
export function plusButtonTooltip(newTabKeys: string[] | null, platform: KeyPlatform): string {
  const keys = newTabKeys ? ` (${shortcutText(newTabKeys, platform)})` : "";
  return `New tab${keys} — drag onto the terminal to split, out for a new window, or right-click for a panel`;
}

export function tabLabel(tab: TabEntry): string {
  if (tab.title) return tab.title;
  if (tab.hostId !== undefined) return tab.hostLabel || "SSH";
  return "Terminal";
}

export function paneCount(tab: TabEntry): number {
  if (tab.kind === "home") return 0;
  const ws = getWorkspace(tab.id);
  return ws ? leaves(ws.root).length : 1;
}

/** A workspace tab of two or more panes, all of them panels: it only reorders, never tears off. */
export function isPanelOnlyTab(tab: TabEntry): boolean {
  if (tab.kind !== "workspace") return false;
  const ws = getWorkspace(tab.id);
  if (!ws) return false;
  const all = leaves(ws.root);
  return all.length >= 2 && all.every(isPanelLeaf);
}

/** How many of the n workspace tabs fit in a bar of width w; the rest go to the overflow menu. */
export function visibleTabCount(w: number, n: number): number {
  if (w <= 0 || n === 0) return n;
  const avail = w - TAB.sidePadding;
  const needed = n * (TAB.minWidth + TAB.gap) - TAB.gap;
  if (avail >= TAB.homeWidth + needed + 2 * TAB.reserve + 3 * TAB.gap) return n;
  const room = avail - TAB.homeWidth - TAB.overflowButton - 2 * TAB.reserve - 4 * TAB.gap;
  if (room < TAB.minWidth) return 0;
  return Math.floor((room + TAB.gap) / (TAB.minWidth + TAB.gap));
}

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
  width: number;
}

export interface PopupPlacement {
  top: number;
  left: number;
  maxHeight: number;
}

export function placePopup(trigger: Rect, menuWidth: number, windowWidth: number, windowHeight: number): PopupPlacement {
  const top = trigger.bottom + 4;
  const left = Math.max(TAB.popupMargin, Math.min(trigger.left, windowWidth - menuWidth - TAB.popupMargin));
  return { top, left, maxHeight: Math.max(TAB.popupMinHeight, windowHeight - top - TAB.popupMargin) };
}

export interface SpringState {
  position: number;
  velocity: number;
}

/** One frame of the stretch: the goal is a soft-limited pull, the spring follows it. */
export function springStep(state: SpringState, pull: number, dtSeconds: number): SpringState {
  const goal = Math.tanh((pull * SPRING.gain) / SPRING.softLimit) * SPRING.softLimit;
  const dt = Math.min(dtSeconds, 1 / 30);
  const velocity = state.velocity + (SPRING.stiffness * (goal - state.position) - SPRING.damping * state.velocity) * dt;
  return { velocity, position: state.position + velocity * dt };
}

/** The first tab (by its centre) right of the probe, or null for the end of the list. */
export function reorderTarget(centres: { id: number; centre: number }[], probe: number): number | null {
  return centres.find((c) => c.centre > probe)?.id ?? null;
}

/** The overflow button's tooltip. */
export function olderTabsTooltip(n: number): string {
  return n === 1 ? "1 older tab" : `${n} older tabs`;
}
