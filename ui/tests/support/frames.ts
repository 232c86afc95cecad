// Render frames for tests, written as rows of text.

import type { LinkSpan, RenderCell, RenderFrame } from "../../src/backend/wireTypes";

export const F_WIDE = 64;
export const F_SPACER_TAIL = 128;

/** One cell per character; "＿" after a wide character stands for its spacer tail. */
export function textCells(rows: string[], cols: number): RenderCell[] {
  const cells: RenderCell[] = [];
  for (const text of rows) {
    const row: RenderCell[] = [];
    for (const ch of text) {
      const cp = ch.codePointAt(0)!;
      if (ch === "＿") row.push({ ch: 0, fg: 0xffffff, bg: 0, flags: F_SPACER_TAIL });
      else if (cp >= 0x1100 && /\p{Script=Han}|\p{Emoji_Presentation}/u.test(ch)) row.push({ ch: cp, fg: 0xffffff, bg: 0, flags: F_WIDE });
      else row.push({ ch: ch === " " ? 0 : cp, fg: 0xffffff, bg: 0, flags: 0 });
    }
    while (row.length < cols) row.push({ ch: 0, fg: 0xffffff, bg: 0, flags: 0 });
    cells.push(...row.slice(0, cols));
  }
  return cells;
}

export function makeFrame(over: Partial<RenderFrame> & { text?: string[]; spans?: LinkSpan[] } = {}): RenderFrame {
  const cols = over.cols ?? 20;
  const text = over.text ?? [];
  const rows = over.rows ?? Math.max(1, text.length);
  const padded = [...text, ...Array(Math.max(0, rows - text.length)).fill("")];
  return {
    tab_id: 1, cols, rows, default_fg: 0xffffff, default_bg: 0, cells: textCells(padded, cols),
    cursor: null, generation: 1, title: "", viewport_top: 0, scrollback_total: rows, kitty_flags: 0,
    mouse_tracking: false, links: [], link_spans: over.spans ?? [],
    ...over,
  };
}
