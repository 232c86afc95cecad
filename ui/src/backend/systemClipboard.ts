// Reads of the system clipboard, through the shell's clipboard plugin.

import { shell } from "../shell";

export const readClipboardText = () => shell().clipboard.readText();
/** Fails when the clipboard holds no image. */
export const readClipboardImage = () => shell().clipboard.readImage();
