// Runs after every case of every suite: a case that failed or timed out
// while it held fake timers leaves the clock real for the next one.
import { afterEach, vi } from "vitest";

afterEach(() => {
  vi.useRealTimers();
});
