// Cell flag bits of a render frame; the cell shader declares the same values.

export const F_BOLD = 1;
export const F_ITALIC = 2;
export const F_UNDERLINE = 4;
export const F_INVERSE = 8;
export const F_FAINT = 16;
export const F_STRIKE = 32;
export const F_WIDE = 64;
export const F_SPACER_TAIL = 128;
/** Never on the wire: the WebGL2 renderer marks cells whose glyph brings its own colours. */
export const F_COLOR_GLYPH = 256;

export const CURSOR_BLOCK = 0;
export const CURSOR_BAR = 1;
export const CURSOR_UNDERLINE = 2;
export const CURSOR_HOLLOW = 3;

/** The glyph face a cell needs: bit 1 bold, bit 2 italic; other flags draw the same glyph. */
export function atlasStyle(flags: number): number {
  return (flags & F_BOLD ? 1 : 0) | (flags & F_ITALIC ? 2 : 0);
}

/** The style words of the CSS font shorthand for a glyph face; italic is named before bold. */
export function fontStyleWords(style: number): string {
  return `${style & 2 ? "italic " : ""}${style & 1 ? "bold " : ""}`;
}
