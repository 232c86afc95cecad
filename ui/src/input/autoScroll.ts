// How fast a selection drag past a pane's edge scrolls the view.

const MAX_ROWS_PER_TICK = 10;

export interface AutoScrollStep {
  /** -1 up, +1 down, 0 none. */
  direction: number;
  rows: number;
}

/** y is the pointer's offset from the content top, height the content height. */
export function autoScrollStep(y: number, height: number, cellHeight: number): AutoScrollStep {
  const beyond = y < 0 ? -y : height > 0 && y > height ? y - height : 0;
  if (beyond === 0) return { direction: 0, rows: 0 };
  const rows = Math.min(MAX_ROWS_PER_TICK, Math.max(1, Math.ceil(beyond / Math.max(1, cellHeight))));
  return { direction: y < 0 ? -1 : 1, rows };
}
