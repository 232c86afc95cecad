import { afterEach, describe, expect, it, vi } from "vitest";
import { afterNextPaint } from "../../src/components/afterNextPaint";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("after the next paint", () => {
  it("ends in the task after the next frame, well before its bound", async () => {
    let frame: FrameRequestCallback | null = null;
    vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => ((frame = cb), 1));
    vi.stubGlobal("cancelAnimationFrame", () => {});
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    let ended: boolean | null = null;
    void afterNextPaint(10_000).then((painted) => (ended = painted));
    await vi.advanceTimersByTimeAsync(50);
    expect(ended).toBeNull();
    frame!(0);
    expect(ended).toBeNull();
    await vi.advanceTimersByTimeAsync(0);
    expect(ended).toBe(true);
  });

  it("ends at its bound on a page that draws no frames", async () => {
    const cancel = vi.fn();
    vi.stubGlobal("requestAnimationFrame", () => 7);
    vi.stubGlobal("cancelAnimationFrame", cancel);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    let ended: boolean | null = null;
    void afterNextPaint(500).then((painted) => (ended = painted));
    await vi.advanceTimersByTimeAsync(499);
    expect(ended).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(ended).toBe(false);
    expect(cancel).toHaveBeenCalledWith(7);
  });
});
