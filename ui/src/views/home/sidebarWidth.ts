// The host list's sidebar width, a percentage of the whole screen, kept in
// browser storage as a whole number.

export const SIDEBAR_WIDTH_KEY = "tolmo.homeSidebarWidthPct";
export const SIDEBAR_MIN_PCT = 12;
export const SIDEBAR_MAX_PCT = 40;
export const SIDEBAR_DEFAULT_PCT = 20;

export function clampSidebarPct(pct: number): number {
  return Math.min(SIDEBAR_MAX_PCT, Math.max(SIDEBAR_MIN_PCT, pct));
}

export function readSidebarPct(storage: Storage = localStorage): number {
  const stored = storage.getItem(SIDEBAR_WIDTH_KEY);
  const pct = stored === null || stored.trim() === "" ? NaN : Number(stored);
  return Number.isFinite(pct) ? clampSidebarPct(pct) : SIDEBAR_DEFAULT_PCT;
}

export function storeSidebarPct(pct: number, storage: Storage = localStorage): void {
  storage.setItem(SIDEBAR_WIDTH_KEY, String(Math.round(pct)));
}

/** The width the pointer asks for within a box; null when the box has no width. */
export function sidebarPctAt(pointerX: number, box: { left: number; width: number }): number | null {
  if (box.width <= 0) return null;
  return clampSidebarPct(((pointerX - box.left) / box.width) * 100);
}
