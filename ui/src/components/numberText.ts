// Number input arithmetic, kept apart from the component so it can be checked alone.

/** Trimmed, first comma read as a decimal point; empty or non-finite text gives null. */
export function parseNumberText(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const value = Number(trimmed.replace(",", "."));
  return Number.isFinite(value) ? value : null;
}

export function stepNumber(current: unknown, delta: number, min?: number, max?: number): number {
  const base = typeof current === "number" && Number.isFinite(current) ? current : 0;
  let next = base + delta;
  if (min !== undefined) next = Math.max(min, next);
  if (max !== undefined) next = Math.min(max, next);
  return next;
}

export const REPEAT_FIRST_MS = 380;
export const REPEAT_START_MS = 240;
export const REPEAT_FACTOR = 0.82;
export const REPEAT_MIN_MS = 40;
export const WHEEL_MIN_INTERVAL_MS = 40;

/** Delay before repeat number n (0 = the first repeat after the press). */
export function repeatDelay(n: number): number {
  if (n === 0) return REPEAT_FIRST_MS;
  return Math.max(REPEAT_MIN_MS, REPEAT_START_MS * REPEAT_FACTOR ** n);
}
