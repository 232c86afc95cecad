// Colour arithmetic on "#rgb" / "#rrggbb" texts.

import type { Theme } from "../backend/wireTypes";

export function parseHexChannels(text: string): [number, number, number] {
  let hex = text.trim();
  if (hex.startsWith("#")) hex = hex.slice(1);
  if (hex.length === 3) hex = [...hex].map((c) => c + c).join("");
  const channel = (i: number) => {
    const part = hex.slice(i, i + 2);
    const value = /^[0-9a-fA-F]{2}$/.test(part) ? parseInt(part, 16) : NaN;
    return Number.isNaN(value) ? 0 : value;
  };
  return [channel(0), channel(2), channel(4)];
}

export function themeLuminance(text: string): number {
  const [r, g, b] = parseHexChannels(text);
  return (0.299 * r + 0.587 * g + 0.114 * b) / 255;
}

const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

export function themesEqual(a: Theme, b: Theme): boolean {
  return (
    same(a.background, b.background) &&
    same(a.foreground, b.foreground) &&
    same(a.cursor, b.cursor) &&
    a.palette.length === b.palette.length &&
    a.palette.every((c, i) => same(c, b.palette[i]))
  );
}

/** "#" and six lower-case digits, the only form a colour picker accepts. */
export function toPickerHex(text: string): string {
  return "#" + parseHexChannels(text).map((c) => c.toString(16).padStart(2, "0")).join("");
}
