// The monospace font the page embeds and registers under this family name.

export const FONT_FAMILY = "Noto Nerd Font Mono";
export const FONT_URL = "/assets/NotoMonoNerdFontMono-Regular.ttf";
