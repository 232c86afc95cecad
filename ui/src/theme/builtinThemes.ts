import type { Theme } from "../backend/wireTypes";

export interface BuiltinTheme {
  name: string;
  theme: Theme;
}

function theme(background: string, foreground: string, cursor: string, palette: string): Theme {
  return { background, foreground, cursor, palette: palette.split(" ") };
}

/** In display order; the first equals the backend's default theme. */
export const BUILTIN_THEMES: readonly BuiltinTheme[] = [
  { name: "Catppuccin Mocha", theme: theme("#1e1e2e", "#cdd6f4", "#f5e0dc",
    "#45475a #f38ba8 #a6e3a1 #f9e2af #89b4fa #f5c2e7 #94e2d5 #bac2de #585b70 #f38ba8 #a6e3a1 #f9e2af #89b4fa #f5c2e7 #94e2d5 #a6adc8") },
  { name: "Catppuccin Latte", theme: theme("#eff1f5", "#4c4f69", "#dc8a78",
    "#5c5f77 #d20f39 #40a02b #df8e1d #1e66f5 #ea76cb #179299 #acb0be #6c6f85 #d20f39 #40a02b #df8e1d #1e66f5 #ea76cb #179299 #bcc0cc") },
  { name: "Dracula", theme: theme("#282a36", "#f8f8f2", "#f8f8f2",
    "#21222c #ff5555 #50fa7b #f1fa8c #bd93f9 #ff79c6 #8be9fd #f8f8f2 #6272a4 #ff6e6e #69ff94 #ffffa5 #d6acff #ff92df #a4ffff #ffffff") },
  { name: "Solarized Dark", theme: theme("#002b36", "#839496", "#93a1a1",
    "#073642 #dc322f #859900 #b58900 #268bd2 #d33682 #2aa198 #eee8d5 #586e75 #cb4b16 #586e75 #657b83 #839496 #6c71c4 #93a1a1 #fdf6e3") },
  { name: "Gruvbox Dark", theme: theme("#282828", "#ebdbb2", "#ebdbb2",
    "#282828 #cc241d #98971a #d79921 #458588 #b16286 #689d6a #a89984 #928374 #fb4934 #b8bb26 #fabd2f #83a598 #d3869b #8ec07c #ebdbb2") },
  { name: "Nord", theme: theme("#2e3440", "#d8dee9", "#d8dee9",
    "#3b4252 #bf616a #a3be8c #ebcb8b #81a1c1 #b48ead #88c0d0 #e5e9f0 #4c566a #bf616a #a3be8c #ebcb8b #81a1c1 #b48ead #8fbcbb #eceff4") },
  { name: "Pitch Black", theme: theme("#000000", "#ffffff", "#ffffff",
    "#000000 #cd0000 #00cd00 #cdcd00 #3b78ff #cd00cd #00cdcd #e5e5e5 #7f7f7f #ff5555 #55ff55 #ffff55 #5c5cff #ff55ff #55ffff #ffffff") },
];

export const PALETTE_NAMES: readonly string[] = [
  "black", "red", "green", "yellow", "blue", "magenta", "cyan", "white",
  "bright black", "bright red", "bright green", "bright yellow", "bright blue", "bright magenta", "bright cyan", "bright white",
];
