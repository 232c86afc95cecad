// Whether this window's command palette is open. While it is, the window's
// keyboard routing leaves every key to the palette's input.

import { ref } from "vue";
import { terminalHost } from "../app/terminalHost";

export const paletteOpen = ref(false);

export function openPalette(): void {
  paletteOpen.value = true;
}

export function closePalette(): void {
  paletteOpen.value = false;
  terminalHost().focusTerminalInput();
}
