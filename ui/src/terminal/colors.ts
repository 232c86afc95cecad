// Colour forms the renderers need: wire colours are 0xRRGGBB numbers, theme
// colours are hexadecimal texts.

import { parseHexChannels } from "../theme/color";

export type Rgba = [number, number, number, number];

export function unpackRgb(v: number): Rgba {
  return [((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255, 1];
}

export function cssRgb(v: number): string {
  return `rgb(${(v >> 16) & 255},${(v >> 8) & 255},${v & 255})`;
}

export function parseHexColor(text: string): Rgba {
  const [r, g, b] = parseHexChannels(text);
  return [r / 255, g / 255, b / 255, 1];
}

/** "#" and six lower-case hexadecimal digits. */
export function hexRgb(v: number): string {
  return "#" + (v & 0xffffff).toString(16).padStart(6, "0");
}
