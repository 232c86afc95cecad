import { mount } from "@vue/test-utils";
import { describe, expect, it, vi } from "vitest";
import { defineComponent, h, nextTick, shallowRef } from "vue";
import {
  keepUnchangedRows,
  progressiveList,
  type ProgressiveList,
  type ProgressiveOptions,
} from "../../src/components/progressiveList";

function mountList(rows: number[], options?: ProgressiveOptions) {
  const source = shallowRef(rows);
  let list!: ProgressiveList<number>;
  const wrapper = mount(
    defineComponent({
      setup() {
        list = progressiveList(source, options);
        return () => h("ul", list.shown.value.map((n) => h("li", { key: n }, String(n))));
      },
    }),
  );
  return { source, list: () => list, drawn: () => wrapper.findAll("li").length, wrapper };
}

describe("a list drawn in slices", () => {
  it("draws the first rows at once and the rest soon after, without being asked", async () => {
    const { drawn } = mountList(Array.from({ length: 3000 }, (_, i) => i));
    await nextTick();
    expect(drawn()).toBeGreaterThan(0);
    expect(drawn()).toBeLessThan(3000);
    await vi.waitFor(() => expect(drawn()).toBe(3000), { timeout: 20_000 });
  });

  it("draws up to a row at once when asked, and keeps drawn rows when the list is replaced", async () => {
    const { source, list, drawn } = mountList(Array.from({ length: 3000 }, (_, i) => i));
    list().reveal(2500);
    await nextTick();
    expect(drawn()).toBeGreaterThanOrEqual(2500);
    source.value = source.value.slice(0, 2800);
    await nextTick();
    expect(drawn()).toBeGreaterThanOrEqual(2500);
  });

  it("paced by the paint, draws no slice before the last one was painted, and goes on without frames on a page that paints none", async () => {
    // The clock is the test's: on a busy machine a real wait can outlast the
    // paint's bound and let a slice through that no paint allowed.
    vi.useFakeTimers();
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
    vi.stubGlobal("cancelAnimationFrame", () => undefined);
    try {
      const { drawn } = mountList(Array.from({ length: 3000 }, (_, i) => i), { pacedByPaint: true });
      await vi.advanceTimersByTimeAsync(30);
      const beforePaint = drawn();
      expect(beforePaint).toBeGreaterThan(0);
      // Still inside the paint's bound: no slice without a paint.
      await vi.advanceTimersByTimeAsync(30);
      expect(drawn()).toBe(beforePaint);
      for (const frame of frames.splice(0)) frame(performance.now());
      await vi.advanceTimersByTimeAsync(1);
      expect(drawn()).toBeGreaterThan(beforePaint);
      // No frame comes any more: each wait ends at its bound.
      await vi.advanceTimersByTimeAsync(60_000);
      expect(drawn()).toBe(3000);
    } finally {
      vi.useRealTimers();
      vi.unstubAllGlobals();
    }
  });

  it("a short list is drawn whole at once", async () => {
    const { drawn } = mountList([1, 2, 3]);
    await nextTick();
    expect(drawn()).toBe(3);
  });
});

describe("keepUnchangedRows", () => {
  it("keeps the earlier object of every row whose fields are all equal, and takes changed and new rows", () => {
    const a = { id: 1, label: "a" };
    const b = { id: 2, label: "b" };
    const next = [{ id: 2, label: "b" }, { id: 1, label: "a2" }, { id: 3, label: "c" }];
    const out = keepUnchangedRows([a, b], next);
    expect(out[0]).toBe(b);
    expect(out[1]).toBe(next[1]);
    expect(out[2]).toBe(next[2]);
  });
});
