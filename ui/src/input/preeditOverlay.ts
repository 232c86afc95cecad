// The running composition drawn over a copy of the frame at the cursor.

import type { RenderFrame } from "../backend/wireTypes";

const UNDERLINE = 4;

/** The frame itself when nothing is composed for it; otherwise a copy with the preedit cells. */
export function withPreedit(frame: RenderFrame, preedit: string, focusedPane: number | null): RenderFrame {
  const { cursor, cols } = frame;
  if (preedit === "" || !cursor || !cursor.visible || frame.tab_id !== focusedPane || cols <= 0) return frame;
  if (cursor.y < 0 || cursor.y >= frame.rows || cursor.x >= cols) return frame;
  const cells = frame.cells.slice();
  let col = Math.max(0, cursor.x);
  for (const ch of Array.from(preedit)) {
    if (col >= cols) break;
    cells[cursor.y * cols + col] = { ch: ch.codePointAt(0)!, fg: frame.default_fg, bg: frame.default_bg, flags: UNDERLINE };
    col++;
  }
  return { ...frame, cells, cursor: { ...cursor, x: Math.min(col, cols - 1) } };
}
