// A list of thousands of equal rows in a scroll container, drawn only where
// the viewport is: the rows above and below the drawn window are stood in for
// by the list's padding, so the scroll height is that of the whole list and
// every row stays reachable by scrolling, while the page lays out a screenful.

import { computed, nextTick, onBeforeUnmount, ref, watch, type Ref } from "vue";

/** Rows drawn beyond each edge of the viewport, so a wheel step shows drawn rows. */
const OVERSCAN_ROWS = 8;
/** Rows drawn before the container has been measured (no layout yet, or a hidden tab) when the page's height is unknown too. */
const UNMEASURED_ROWS = 30;
/** No row is shorter than this: before a row was measured, the viewport's height over it is a screenful. */
const SHORTEST_ROW_PX = 48;

export interface RowWindow {
  start: number;
  end: number;
}

export interface RowGeometry {
  /** Scroll offset of the container. */
  scrollTop: number;
  /** Height of the container's viewport; 0 while it has no layout. */
  viewport: number;
  /** Where the list's first row starts in the container's content. */
  listTop: number;
  /** Distance from one row's top to the next one's (its height and the gap); 0 until measured. */
  pitch: number;
  /** Height of the whole page, which no list exceeds; known before the page's first layout, 0 when unknown. */
  page: number;
}

/** The rows `[start, end)` that cover the viewport, plus a margin on each side. */
export function rowWindow(count: number, g: RowGeometry, overscan = OVERSCAN_ROWS): RowWindow {
  if (count <= 0) return { start: 0, end: 0 };
  // Before the first layout the page's height bounds what can be on screen: a first render of
  // a list built before then draws no more rows than that.
  if (g.viewport <= 0) {
    const fit = g.page > 0 ? Math.ceil(g.page / SHORTEST_ROW_PX) : UNMEASURED_ROWS;
    return { start: 0, end: Math.min(count, fit) };
  }
  // The first rows drawn are measured, and the window follows from them.
  if (g.pitch <= 0) return { start: 0, end: Math.min(count, Math.ceil(g.viewport / SHORTEST_ROW_PX)) };
  const fit = Math.ceil(g.viewport / g.pitch) + 1;
  const top = Math.floor((g.scrollTop - g.listTop) / g.pitch);
  // Scrolled past the end (the list shrank): the last screenful, never nothing.
  const start = Math.max(0, Math.min(top, count - fit) - overscan);
  const end = Math.min(count, Math.max(top, 0) + fit + overscan);
  return { start, end: Math.max(end, Math.min(count, start + 1)) };
}

/** The padding that stands in for the rows outside the window, in pixels. */
export function windowPadding(count: number, w: RowWindow, pitch: number): { top: number; bottom: number } {
  return { top: w.start * pitch, bottom: Math.max(0, count - w.end) * pitch };
}

export interface VirtualRows<T> {
  /** The rows to draw: those of the window over the viewport. */
  shown: Readonly<Ref<readonly T[]>>;
  /** The index in `rows` of the first row drawn. */
  first: Readonly<Ref<number>>;
  /** Inline style of the list element: the padding for the rows not drawn. */
  listStyle: Readonly<Ref<{ paddingTop: string; paddingBottom: string }>>;
}

/**
 * Draws `rows` inside `list` (an element of the scroll container `scroller`)
 * a window at a time. The pitch is measured from the drawn rows (the list's
 * element children), so a change of font size or gap is followed.
 */
export function virtualRows<T>(
  rows: Readonly<Ref<readonly T[]>>,
  scroller: Ref<HTMLElement | null>,
  list: Ref<HTMLElement | null>,
): VirtualRows<T> {
  // The window's inner height needs no layout, unlike every measure of the list.
  const pageHeight = () => (typeof window === "undefined" ? 0 : window.innerHeight);
  const geometry = ref<RowGeometry>({ scrollTop: 0, viewport: 0, listTop: 0, pitch: 0, page: pageHeight() });
  let observed: HTMLElement | null = null;
  let observer: ResizeObserver | null = null;

  // The same object while the bounds hold, so a scroll within the margin redraws nothing.
  const drawn = computed<RowWindow>((before) => {
    const w = rowWindow(rows.value.length, geometry.value);
    return before && before.start === w.start && before.end === w.end ? before : w;
  });

  function update(next: Partial<RowGeometry>): void {
    const now = geometry.value;
    const merged = { ...now, ...next };
    const moved = (Object.keys(merged) as (keyof RowGeometry)[]).some((k) => Math.abs(merged[k] - now[k]) >= 0.5);
    if (moved) geometry.value = merged;
  }

  function measureRows(): void {
    const el = list.value;
    const box = scroller.value;
    if (!el || !box) return;
    const first = el.firstElementChild as HTMLElement | null;
    const last = el.lastElementChild as HTMLElement | null;
    const drawn = el.childElementCount;
    const next: Partial<RowGeometry> = { viewport: box.clientHeight, scrollTop: box.scrollTop, page: pageHeight() };
    const boxTop = box.getBoundingClientRect().top;
    // The padding stands for the rows above the window: row 0 starts at the list's own top.
    next.listTop = el.getBoundingClientRect().top - boxTop + box.scrollTop;
    if (first && last && drawn >= 2) {
      const span = last.getBoundingClientRect().top - first.getBoundingClientRect().top;
      if (span > 0) next.pitch = span / (drawn - 1);
    } else if (first) {
      const gap = parseFloat(getComputedStyle(el).rowGap) || 0;
      const height = first.getBoundingClientRect().height;
      if (height > 0) next.pitch = height + gap;
    }
    update(next);
  }

  function onScroll(): void {
    const box = scroller.value;
    if (box) update({ scrollTop: box.scrollTop });
  }

  function observe(el: HTMLElement | null): void {
    if (el === observed) return;
    observed?.removeEventListener("scroll", onScroll);
    observer?.disconnect();
    observed = el;
    if (!el) return;
    el.addEventListener("scroll", onScroll, { passive: true });
    if (typeof ResizeObserver !== "undefined") {
      observer = new ResizeObserver(measureRows);
      observer.observe(el);
    }
  }

  watch(scroller, (el) => observe(el), { immediate: true });
  // After every redraw of the window the drawn rows say what a row measures.
  watch([drawn, rows, list], () => void nextTick(measureRows), { immediate: true, flush: "post" });
  onBeforeUnmount(() => observe(null));

  return {
    shown: computed(() => rows.value.slice(drawn.value.start, drawn.value.end)),
    first: computed(() => drawn.value.start),
    listStyle: computed(() => {
      const pad = windowPadding(rows.value.length, drawn.value, geometry.value.pitch);
      return { paddingTop: `${pad.top}px`, paddingBottom: `${pad.bottom}px` };
    }),
  };
}
