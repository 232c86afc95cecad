// Runs around every case of every suite.
// - A case that failed or timed out while it held fake timers leaves the
//   clock real for the next one.
// - A case whose fake shell drifted from the backend's commands, replies or
//   events fails with what drifted.
// - vi.waitFor and vi.waitUntil wait as long as a case may take unless a
//   case says otherwise: their own default of one second is what a busy
//   machine can spend on one step, and a passing case never waits it out.
import { afterEach, expect, vi } from "vitest";
import { holdToContract, takeViolations } from "./commandContract";
import { readCommandContract } from "./commandContractFile";

holdToContract(readCommandContract());

const PROGRESS_WAIT_MS = 60_000;

type WaitOptions = number | { timeout?: number; interval?: number } | undefined;
function withProgressWait(options: WaitOptions) {
  if (typeof options === "number") return { timeout: options };
  return { timeout: PROGRESS_WAIT_MS, ...options };
}
const waitFor = vi.waitFor.bind(vi);
const waitUntil = vi.waitUntil.bind(vi);
vi.waitFor = ((callback: Parameters<typeof vi.waitFor>[0], options?: WaitOptions) =>
  waitFor(callback, withProgressWait(options))) as typeof vi.waitFor;
vi.waitUntil = ((callback: Parameters<typeof vi.waitUntil>[0], options?: WaitOptions) =>
  waitUntil(callback, withProgressWait(options))) as typeof vi.waitUntil;

afterEach(() => {
  vi.useRealTimers();
  expect(takeViolations(), "the fake shell differs from what the backend writes").toEqual([]);
});
