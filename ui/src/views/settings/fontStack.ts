// The terminal font family as a list of names: reading a CSS font-family
// text into names and writing names back with the quoting CSS needs.

import { FONT_FAMILY } from "../../app/embeddedFont";

export const GENERIC_FAMILIES = ["monospace", "ui-monospace", "system-ui"];

export const FONT_SUGGESTIONS = [
  "Noto Nerd Font Mono",
  "Menlo",
  "Monaco",
  "SF Mono",
  "Consolas",
  "Cascadia Code",
  "Cascadia Mono",
  "JetBrains Mono",
  "Fira Code",
  "Hack",
  "Source Code Pro",
  "IBM Plex Mono",
  "Ubuntu Mono",
  "DejaVu Sans Mono",
  "Noto Color Emoji",
  "Courier New",
  "ui-monospace",
  "monospace",
];

/** Names the page can always draw: its embedded font and the generic families. */
export const ALWAYS_AVAILABLE = [FONT_FAMILY, ...GENERIC_FAMILIES];

function unquote(piece: string): string {
  let name = piece.trim();
  if (name.startsWith('"') || name.startsWith("'")) name = name.slice(1);
  if (name.endsWith('"') || name.endsWith("'")) name = name.slice(0, -1);
  return name.trim();
}

export function parseFontStack(text: string): string[] {
  return text
    .split(",")
    .map(unquote)
    .filter((name) => name !== "");
}

export function quoteFontName(name: string): string {
  return GENERIC_FAMILIES.includes(name) || /^[A-Za-z][A-Za-z0-9-]*$/.test(name) ? name : `"${name}"`;
}

export function formatFontStack(names: string[]): string {
  return names.map(quoteFontName).join(", ");
}

/** A name as the user typed it, without surrounding quotes. */
export function cleanFontName(text: string): string {
  return unquote(text);
}

export function hasFont(names: string[], name: string): boolean {
  const lower = name.toLowerCase();
  return names.some((n) => n.toLowerCase() === lower);
}

/** The suggestions this page can draw: always-available ones and installed families. */
export function availableSuggestions(fonts: FontFaceSet | undefined = document.fonts): string[] {
  return FONT_SUGGESTIONS.filter((name) => {
    if (ALWAYS_AVAILABLE.includes(name)) return true;
    try {
      return fonts?.check(`12px ${quoteFontName(name)}`) ?? false;
    } catch {
      return false;
    }
  });
}
