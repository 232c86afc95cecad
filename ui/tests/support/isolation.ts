// Runs after every case of every suite: a case that failed or timed out
// while it held fake timers leaves the clock real for the next one, and a
// case whose fake shell drifted from the backend's commands, replies or
// events fails with what drifted.
import { afterEach, expect, vi } from "vitest";
import { takeViolations } from "./commandContract";

afterEach(() => {
  vi.useRealTimers();
  expect(takeViolations(), "the fake shell differs from what the backend writes").toEqual([]);
});
