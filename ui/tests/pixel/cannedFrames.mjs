// Canned frames for the pixel tests, and where to look in them.

export const DEFAULT_FG = 0xd0d0d0;
export const DEFAULT_BG = 0x000000;
export const COLS = 20;
export const ROWS = 6;

export const F = { BOLD: 1, ITALIC: 2, UNDERLINE: 4, FAINT: 16, STRIKE: 32, WIDE: 64, SPACER_TAIL: 128 };
const BLOCK = 0x2588;

export const BG_CELLS = [
  [0, 0xcd0000],
  [1, 0x00cd00],
  [2, 0x0000ee],
  [3, 0x123456],
];
export const FG_CELLS = [
  // column, colour, flags, expected colour
  [0, 0xcd0000, 0, 0xcd0000],
  [1, 0x00cd00, 0, 0x00cd00],
  [2, 0x5c5cff, 0, 0x5c5cff],
  [4, 0xffffff, F.BOLD, 0xffffff],
  [6, 0xffff00, F.ITALIC, 0xffff00],
  // Faint: 0.6 of (200, 100, 50) over the black background.
  [8, 0xc86432, F.FAINT, 0x783c1e],
];
export const UNDERLINE_ROW = 2;
export const UNDERLINE_COLOR = 0xffff00;
export const STRIKE_COLOR = 0x00ffff;
export const WIDE_ROW = 3;
export const WIDE_BG = 0x202020;
export const WIDE_FG = 0xff8000;
export const SELECTION_ROW = 4;
export const SELECTION = { start: { col: 2, row: SELECTION_ROW }, end: { col: 5, row: SELECTION_ROW } };
export const CURSOR_CELL = { x: 10, y: 5 };
export const CURSOR_COLOR = "#ffffff";

function cell(ch, fg = DEFAULT_FG, bg = DEFAULT_BG, flags = 0, text) {
  return text === undefined ? { ch, fg, bg, flags } : { ch, fg, bg, flags, text };
}

export function cannedFrame(cursorStyle) {
  const cells = Array.from({ length: COLS * ROWS }, () => cell(0));
  const put = (col, row, c) => (cells[row * COLS + col] = c);
  for (const [col, bg] of BG_CELLS) put(col, 0, cell(0, DEFAULT_FG, bg));
  for (const [col, fg, flags] of FG_CELLS) put(col, 1, cell(BLOCK, fg, DEFAULT_BG, flags));
  for (let col = 0; col < 4; col++) put(col, UNDERLINE_ROW, cell(32, UNDERLINE_COLOR, DEFAULT_BG, F.UNDERLINE));
  for (let col = 5; col < 9; col++) put(col, UNDERLINE_ROW, cell(32, STRIKE_COLOR, DEFAULT_BG, F.STRIKE));
  // A double-width cluster: two blocks drawn as one glyph over the wide cell and its spacer.
  put(0, WIDE_ROW, cell(BLOCK, WIDE_FG, WIDE_BG, F.WIDE, "\u2588\u2588"));
  put(1, WIDE_ROW, cell(0, WIDE_FG, WIDE_BG, F.SPACER_TAIL));
  // A spacer tail with no wide neighbour shows only its background.
  put(4, WIDE_ROW, cell(0, WIDE_FG, WIDE_BG, F.SPACER_TAIL));
  return {
    tab_id: 1, cols: COLS, rows: ROWS, default_fg: DEFAULT_FG, default_bg: DEFAULT_BG, cells,
    cursor: { ...CURSOR_CELL, visible: true, style: cursorStyle, blinking: false },
    generation: 1, title: "", viewport_top: 0, scrollback_total: ROWS, kitty_flags: 0, mouse_tracking: false,
    links: [], link_spans: [],
  };
}
