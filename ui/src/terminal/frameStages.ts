// Where a frame's milliseconds go, measured only while the page is driven by
// automation (navigator.webdriver): the shell's dispatch reports each event's
// times through window.__tolmoFrameClock, the frame intake its parse, the
// surface its draws, and window.__tolmoFrameStages() sums them up. All times are on the wall clock
// (performance.timeOrigin + performance.now()), which the backend shares.

import { observeFrameParse } from "../backend/renderFrameText";

/** Samples kept per stage: the latest ones, enough for a benchmark's run. */
const MAX_SAMPLES = 4096;

/** "cells": a frame's cells parsed when first read, for the frames that have them read at all. */
export const STAGES = ["queue", "receive", "parse", "store", "cells", "wait", "draw", "present"] as const;
export type Stage = (typeof STAGES)[number];

export interface StageSummary {
  count: number;
  mean: number;
  p50: number;
  p99: number;
}

export interface StagesReport {
  stages: Record<Stage, StageSummary>;
  /** When the first frame was drawn (wall clock), null before. */
  firstDrawAt: number | null;
}

interface FrameClock {
  dispatched(event: string, posted: number, sent: number, received: number, handled: number): void;
}

declare global {
  interface Window {
    __tolmoFrameClock?: FrameClock;
    __tolmoFrameStages?: (reset?: boolean) => StagesReport;
  }
}

function wallNow(): number {
  return performance.timeOrigin + performance.now();
}

export class FrameStages {
  private samples = new Map<Stage, number[]>(STAGES.map((s) => [s, []]));
  /** When the latest frame not yet drawn was handled; null when every frame has been drawn. */
  private undrawnSince: number | null = null;
  private drawStartedAt = 0;
  private firstDrawAt: number | null = null;
  /** The intake parse of the frame being dispatched. */
  private parseMs = 0;

  add(stage: Stage, ms: number): void {
    const list = this.samples.get(stage)!;
    if (list.length === MAX_SAMPLES) list.shift();
    list.push(ms);
  }

  parsed(ms: number): void {
    this.parseMs = ms;
  }

  dispatched(event: string, posted: number, sent: number, received: number, handled: number): void {
    if (event !== "terminal:render") return;
    this.add("queue", sent - posted);
    this.add("receive", received - sent);
    this.add("parse", this.parseMs);
    this.add("store", handled - received - this.parseMs);
    this.parseMs = 0;
    this.undrawnSince ??= handled;
  }

  drawStarted(): void {
    this.drawStartedAt = wallNow();
  }

  /** A draw ended; `schedule` runs the present measurement at the next animation frame. */
  drawEnded(schedule: (callback: () => void) => void): void {
    if (this.undrawnSince === null) return;
    const end = wallNow();
    this.firstDrawAt ??= end;
    this.add("wait", this.drawStartedAt - this.undrawnSince);
    this.add("draw", end - this.drawStartedAt);
    this.undrawnSince = null;
    schedule(() => this.add("present", wallNow() - end));
  }

  report(reset = false): StagesReport {
    return { stages: this.summary(reset), firstDrawAt: this.firstDrawAt };
  }

  summary(reset = false): Record<Stage, StageSummary> {
    const out = {} as Record<Stage, StageSummary>;
    for (const [stage, list] of this.samples) {
      const sorted = [...list].sort((a, b) => a - b);
      const at = (q: number) => (sorted.length ? sorted[Math.min(sorted.length - 1, Math.round(q * (sorted.length - 1)))] : 0);
      const mean = sorted.length ? sorted.reduce((a, b) => a + b, 0) / sorted.length : 0;
      out[stage] = { count: sorted.length, mean, p50: at(0.5), p99: at(0.99) };
      if (reset) list.length = 0;
    }
    return out;
  }
}

/** The page's stage clock: installed under automation, none otherwise. */
export const frameStages: FrameStages | null =
  typeof navigator !== "undefined" && navigator.webdriver ? new FrameStages() : null;

if (frameStages) {
  window.__tolmoFrameClock = frameStages;
  window.__tolmoFrameStages = (reset) => frameStages.report(reset);
  observeFrameParse((part, ms) => (part === "frame" ? frameStages.parsed(ms) : frameStages.add("cells", ms)));
}
