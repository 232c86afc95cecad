// A long list drawn a slice at a time: the first few rows appear at once and
// the rest follow in slices sized by the time the last one took, so thousands
// of rows never hold the page. A slice at most doubles the last, so one quick
// slice (rows already cached, a warm engine) does not make the next one long.
// Rows that did not change keep their object, so a reload redraws only what is
// new.

import { computed, nextTick, onBeforeUnmount, ref, watch, type Ref } from "vue";
import { afterNextPaint } from "./afterNextPaint";
import { sameFields } from "./sameFields";

/** Rows drawn at once unless the caller asks for more (e.g. a panel's screenful). */
const FIRST_SLICE = 10;
const SLICE_BUDGET_MS = 16;
const MAX_SLICE = 2_000;
/** A hidden page paints nothing: a slice paced by the paint follows after this long instead. */
const PAINT_WAIT_MS = 100;

export interface ProgressiveOptions {
  /** Rows drawn at once. */
  firstRows?: number;
  /**
   * Each slice waits for the one before to be painted, and takes half the budget: the
   * measured time is the rendering of the slice alone, while its style, layout and paint,
   * as long again, follow in the same task.
   */
  pacedByPaint?: boolean;
}

export interface ProgressiveList<T> {
  /** The rows drawn so far, from the first. */
  shown: Readonly<Ref<readonly T[]>>;
  /** Draws at least the first `rows` rows now, e.g. to reach a row the keyboard selected. */
  reveal(rows: number): void;
}

export function progressiveList<T>(source: Ref<readonly T[]>, options: ProgressiveOptions = {}): ProgressiveList<T> {
  const firstRows = options.firstRows ?? FIRST_SLICE;
  const budgetMs = options.pacedByPaint ? SLICE_BUDGET_MS / 2 : SLICE_BUDGET_MS;
  const count = ref(firstRows);
  let slice = firstRows;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let waitingForPaint = false;
  let stopped = false;

  function grow(): void {
    timer = null;
    if (count.value >= source.value.length) return;
    const started = performance.now();
    count.value += slice;
    void nextTick(() => {
      const spent = Math.max(1, performance.now() - started);
      slice = Math.max(1, Math.min(MAX_SLICE, slice * 2, Math.floor(slice * (budgetMs / spent))));
      if (options.pacedByPaint) afterPaint();
      else schedule();
    });
  }

  function afterPaint(): void {
    waitingForPaint = true;
    void afterNextPaint(PAINT_WAIT_MS).then(() => {
      waitingForPaint = false;
      if (!stopped) schedule();
    });
  }

  function schedule(): void {
    if (timer === null && !waitingForPaint && count.value < source.value.length) timer = setTimeout(grow, 0);
  }

  watch(source, schedule, { immediate: true });
  onBeforeUnmount(() => {
    stopped = true;
    if (timer !== null) clearTimeout(timer);
  });
  return {
    shown: computed(() => (count.value >= source.value.length ? source.value : source.value.slice(0, count.value))),
    reveal: (rows) => {
      count.value = Math.max(count.value, rows);
    },
  };
}

/** `next` with every row that equals its earlier self (same id, same fields) replaced by that earlier object. */
export function keepUnchangedRows<T extends { id: number }>(earlier: readonly T[], next: T[]): T[] {
  const before = new Map(earlier.map((row) => [row.id, row]));
  return next.map((row) => {
    const old = before.get(row.id);
    return old && sameFields(old, row) ? old : row;
  });
}
