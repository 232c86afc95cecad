import { describe, expect, it } from "vitest";
import { FrameStages } from "../src/terminal/frameStages";

describe("FrameStages", () => {
  it("splits a frame's dispatch into queue, receive, parse (as the intake told it) and store, for render events only", () => {
    const stages = new FrameStages();
    stages.parsed(2.5);
    stages.dispatched("terminal:render", 100, 101, 103.5, 107);
    stages.dispatched("terminal:exit", 0, 50, 60, 80);
    const s = stages.summary();
    expect([s.queue.p50, s.receive.p50, s.parse.p50, s.store.p50]).toEqual([1, 2.5, 2.5, 1]);
    expect(s.queue.count).toBe(1);
  });

  it("counts a draw, its wait and its present only when a frame was waiting for it", () => {
    const stages = new FrameStages();
    const presents: (() => void)[] = [];
    stages.drawStarted();
    stages.drawEnded((cb) => presents.push(cb));
    expect(stages.summary().draw.count).toBe(0);
    const now = performance.timeOrigin + performance.now();
    stages.dispatched("terminal:render", now, now, now, now);
    stages.dispatched("terminal:render", now, now, now, now);
    stages.drawStarted();
    stages.drawEnded((cb) => presents.push(cb));
    presents.forEach((cb) => cb());
    const s = stages.report().stages;
    expect([s.wait.count, s.draw.count, s.present.count]).toEqual([1, 1, 1]);
    expect(s.wait.p50).toBeGreaterThanOrEqual(0);
    expect(stages.report().firstDrawAt).not.toBeNull();
  });

  it("empties its samples on a reset and keeps a bounded number", () => {
    const stages = new FrameStages();
    for (let i = 0; i < 5000; i++) stages.add("draw", i);
    expect(stages.summary(true).draw.count).toBe(4096);
    expect(stages.summary().draw.count).toBe(0);
  });
});
