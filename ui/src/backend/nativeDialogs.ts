// The desktop's own file choosers and message box.

import { shell, type DialogFilter, type OpenDialogOptions, type SaveDialogOptions } from "../shell";

export type { DialogFilter };

/** The chosen path, the chosen paths with `multiple`, or null when cancelled. */
export const chooseToOpen = (options: OpenDialogOptions) => shell().dialog.open(options);
/** The path to write to, or null when cancelled. */
export const chooseSavePath = (options: SaveDialogOptions) => shell().dialog.save(options);
export const showMessage = (text: string) => shell().dialog.alert(text);
