// The active theme: colours the terminal and, through three custom
// properties, the whole interface. Saved to config.toml on every change.

import { computed, shallowRef } from "vue";
import { setTheme as saveTheme } from "../backend/commandClient";
import type { Theme } from "../backend/wireTypes";
import { BUILTIN_THEMES } from "./builtinThemes";
import { themeLuminance, themesEqual } from "./color";

const active = shallowRef<Theme>({
  background: "#0c0e14",
  foreground: "#bfbdb6",
  cursor: "#ffb454",
  palette: Array.from({ length: 16 }, () => "#000000"),
});

export const activeTheme = computed(() => active.value);

export function applyThemeToDocument(theme: Theme, doc: Document = document): void {
  const root = doc.documentElement;
  root.style.setProperty("--bg", theme.background);
  root.style.setProperty("--fg", theme.foreground);
  root.style.setProperty("--accent", theme.palette[4] ?? theme.foreground);
  root.style.colorScheme = themeLuminance(theme.background) > 0.5 ? "light" : "dark";
  doc.body.style.removeProperty("background");
  doc.body.style.removeProperty("background-color");
  doc.body.style.removeProperty("color");
}

/** Start-up: shows the stored theme without saving it again. */
export function loadTheme(theme: Theme): void {
  active.value = theme;
  applyThemeToDocument(theme);
}

export async function setTheme(theme: Theme): Promise<void> {
  loadTheme(theme);
  await saveTheme(theme);
}

export function matchBuiltinTheme(theme: Theme): string | null {
  return BUILTIN_THEMES.find((b) => themesEqual(b.theme, theme))?.name ?? null;
}
