// Whether a browser's consumer has a usable SFTP session, read from the
// backend's failures and availability events. The backend words some
// different situations alike; what happened before tells them apart.

import type { SftpBrowserState, SftpConnectionState } from "./sftpBrowserModel";
import { classifySftpFailure, failureReason, sftpErrorText } from "./sftpFailure";

/** `connectFailed` tells that the consumer's connection failed, so "not connected" will not end by itself. */
export function sftpSession(state: SftpBrowserState, consumerId: () => number, connectFailed: () => boolean) {
  // The backend answers "not connected" also for a session it could not open at all;
  // after it said so, that answer means the subsystem is missing, not that it is coming.
  let saidUnavailable = false;
  // The backend says "not available" alike for a subsystem the server refused and
  // for a session the server ended; only a consumer that has listed before can
  // have had its session ended.
  let listedOn: number | null = null;
  let sessionEnded = false;

  function failedState(verdict: SftpConnectionState): SftpConnectionState {
    if (connectFailed()) return verdict === "connecting" || verdict === "ended" ? "unavailable" : verdict;
    if (verdict === "ended") sessionEnded = true;
    if (verdict !== "connecting") return verdict;
    if (sessionEnded) return "ended";
    return saidUnavailable ? "unavailable" : "connecting";
  }

  /** Classifies a failure; true when it was shown as an error. */
  function fail(err: unknown): boolean {
    const text = sftpErrorText(err);
    const verdict = classifySftpFailure(text);
    if ("state" in verdict) {
      state.status = failedState(verdict.state);
      const reason = failureReason(text);
      if (reason) state.reason = reason;
      return false;
    }
    state.error = verdict.shown;
    return true;
  }

  /** A folder was listed: the session works. */
  function listed(): void {
    state.status = "ready";
    state.reason = null;
    listedOn = consumerId();
    sessionEnded = false;
  }

  /** What the backend said about SFTP on the consumer's connection. */
  function noteAvailability(available: boolean, reason: string | null): void {
    saidUnavailable = !available;
    state.reason = available ? null : reason;
    sessionEnded = !available && listedOn === consumerId();
    if (!available) state.status = sessionEnded ? "ended" : "unavailable";
  }

  /** The consumer's connection is gone for good: a list shown so far is stale, so it goes too. */
  function connectionLost(): void {
    state.status = "unavailable";
  }

  return { fail, listed, noteAvailability, connectionLost };
}

export type SftpSession = ReturnType<typeof sftpSession>;
