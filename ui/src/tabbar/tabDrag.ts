// Dragging a tab of the tab bar: reorder within the bar (the dragged pill
// follows the pointer and stretches a little past the strip's end on a
// spring), drop onto a pane of the terminal area, or leave the window to
// join another window or become one.

import { nextTick } from "vue";
import {
  beginCrossWindowDrag,
  clearDragFeedback,
  DRAG_START_DISTANCE,
  dropTabHere,
  endCrossWindowDrag,
  isTearOffGesture,
  moveTabOut,
  showDragFeedback,
  trackPointer,
} from "../crossWindow/crossWindowDrag";
import { moveTabBefore, type TabEntry } from "../stores/tabs/tabList";
import { isOverTerminalArea } from "../terminal/surface";
import { isPanelOnlyTab, reorderTarget, springStep, TAB, tabLabel, type SpringState } from "./tabBarModel";

export interface TabDragView {
  /** The bar's rectangle, already widened by the hit slack. */
  barContains(x: number, y: number): boolean;
  stripRect(): DOMRect | null;
  tabElement(id: number): HTMLElement | null;
  visibleTabIds(): number[];
}

interface TabDragState {
  tabId: number;
  label: string;
  startX: number;
  startY: number;
  active: boolean;
  noTearOff: boolean;
  grabOffset: number;
  width: number;
  lastX: number;
  movingRight: boolean;
  lastTarget: number | null | undefined;
  pointerX: number;
}

const DRAGGING_CLASS = "tab-dragging";
const SETTLING_CLASS = "tab-settling";

export function createTabDrag(view: TabDragView, now: () => number = () => performance.now()) {
  let drag: TabDragState | null = null;
  let suppressClicksUntil = -Infinity;
  let spring: SpringState = { position: 0, velocity: 0 };
  let frame: number | null = null;
  let lastFrameAt: number | null = null;

  const element = () => (drag ? view.tabElement(drag.tabId) : null);

  function clampedLeft(d: TabDragState): number {
    const strip = view.stripRect();
    const left = d.pointerX - d.grabOffset;
    if (!strip) return left;
    return Math.max(strip.left, Math.min(left, strip.right - d.width));
  }

  function stepVisual(): void {
    frame = null;
    const d = drag;
    const el = element();
    const strip = view.stripRect();
    if (!d || !el || !strip) return;
    const t = now();
    const dt = lastFrameAt === null ? 1 / 60 : (t - lastFrameAt) / 1000;
    lastFrameAt = t;
    const left = clampedLeft(d);
    spring = springStep(spring, d.pointerX - d.grabOffset - left, dt);
    const naturalLeft = strip.left + el.offsetLeft;
    el.style.transform = `translateX(${Math.round(left + spring.position - naturalLeft)}px)`;
    frame = requestAnimationFrame(stepVisual);
  }

  function startVisual(): void {
    if (frame !== null) return;
    element()?.classList.add(DRAGGING_CLASS);
    lastFrameAt = null;
    frame = requestAnimationFrame(stepVisual);
  }

  function stopVisual(settle: boolean): void {
    if (frame !== null) cancelAnimationFrame(frame);
    frame = null;
    spring = { position: 0, velocity: 0 };
    const el = element();
    if (!el) return;
    el.classList.remove(DRAGGING_CLASS);
    if (!el.style.transform) return;
    if (!settle) {
      el.style.transform = "";
      return;
    }
    el.classList.add(SETTLING_CLASS);
    requestAnimationFrame(() => (el.style.transform = ""));
    setTimeout(() => el.classList.remove(SETTLING_CLASS), TAB.settleMs);
  }

  function reorder(d: TabDragState): void {
    const left = clampedLeft(d);
    const probe = d.movingRight ? left + d.width : left;
    const centres = view
      .visibleTabIds()
      .filter((id) => id !== d.tabId)
      .flatMap((id) => {
        const r = view.tabElement(id)?.getBoundingClientRect();
        return r ? [{ id, centre: r.left + r.width / 2 }] : [];
      });
    const target = reorderTarget(centres, probe);
    if (target === d.lastTarget) return;
    d.lastTarget = target;
    const el = element();
    el?.classList.remove(DRAGGING_CLASS);
    moveTabBefore(d.tabId, target);
    void nextTick(() => {
      if (drag === d && frame !== null) element()?.classList.add(DRAGGING_CLASS);
    });
  }

  function onMove(e: MouseEvent): void {
    const d = drag;
    if (!d) return;
    if (e.clientX !== d.lastX) d.movingRight = e.clientX > d.lastX;
    d.lastX = e.clientX;
    d.pointerX = e.clientX;
    if (!d.active) {
      if (Math.hypot(e.screenX - d.startX, e.screenY - d.startY) < DRAG_START_DISTANCE) return;
      d.active = true;
      if (!d.noTearOff) void beginCrossWindowDrag(d.label);
    }
    if (view.barContains(e.clientX, e.clientY)) {
      clearDragFeedback();
      trackPointer(e.screenX, e.screenY, true);
      startVisual();
      reorder(d);
      return;
    }
    stopVisual(true);
    d.lastTarget = undefined;
    showDragFeedback(e, d.label, d.tabId);
  }

  function onUp(e: MouseEvent): void {
    const d = drag;
    window.removeEventListener("mousemove", onMove);
    window.removeEventListener("mouseup", onUp);
    if (!d) return;
    const inBar = view.barContains(e.clientX, e.clientY);
    stopVisual(inBar);
    drag = null;
    clearDragFeedback();
    if (!d.active) return;
    suppressClicksUntil = now() + TAB.clickSuppressMs;
    if (inBar) endCrossWindowDrag();
    else if (isOverTerminalArea(e.clientX, e.clientY)) {
      endCrossWindowDrag();
      dropTabHere(d.tabId, e.clientX, e.clientY);
    } else if (!d.noTearOff) {
      if (isTearOffGesture(e, d.startX, d.startY)) void moveTabOut(d.tabId, e.screenX, e.screenY);
      else endCrossWindowDrag();
    }
  }

  return {
    press(e: MouseEvent, tab: TabEntry): void {
      if (e.button !== 0 || drag) return;
      const el = view.tabElement(tab.id);
      if (!el) return;
      const rect = el.getBoundingClientRect();
      drag = {
        tabId: tab.id,
        label: tabLabel(tab),
        startX: e.screenX,
        startY: e.screenY,
        active: false,
        noTearOff: isPanelOnlyTab(tab),
        grabOffset: e.clientX - rect.left,
        width: rect.width,
        lastX: e.clientX,
        movingRight: false,
        lastTarget: undefined,
        pointerX: e.clientX,
      };
      window.addEventListener("mousemove", onMove);
      window.addEventListener("mouseup", onUp);
    },
    /** A click that ends a drag does not activate. */
    clicksSuppressed: () => now() < suppressClicksUntil,
    cancel(): void {
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", onUp);
      stopVisual(false);
      drag = null;
    },
  };
}
