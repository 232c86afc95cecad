// The system clipboard. Writes go through the shell's clipboard plugin: the
// web view refuses a DOM clipboard write that is no longer inside a user
// gesture, which is what a copy is after waiting for the backend.

import { shell } from "../shell";

export interface ClipboardAccess {
  readText(): Promise<string>;
  /** Fails when the clipboard holds no image. */
  readImage(): Promise<unknown>;
  writeText(text: string): Promise<void>;
}

export const systemClipboard: ClipboardAccess = {
  readText: () => shell().clipboard.readText(),
  readImage: () => shell().clipboard.readImage(),
  writeText: (text) => shell().clipboard.writeText(text),
};
