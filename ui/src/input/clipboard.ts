// The system clipboard. Reads go through the shell's clipboard plugin; writes
// use the web view's Clipboard API, which takes them only inside a user
// gesture. A text that is still on its way (a selection read from the
// backend) goes as a clipboard item holding the promise, so the write starts
// within the gesture and the web view waits for the text.

import { readClipboardImage, readClipboardText } from "../backend/systemClipboard";

export interface ClipboardAccess {
  readText(): Promise<string>;
  /** Fails when the clipboard holds no image. */
  readImage(): Promise<unknown>;
  /** Fails, leaving the clipboard as it was, when the text's promise fails. */
  writeText(text: string | Promise<string>): Promise<void>;
}

export const systemClipboard: ClipboardAccess = {
  readText: readClipboardText,
  readImage: readClipboardImage,
  writeText: (text) => navigator.clipboard.write([new ClipboardItem({ "text/plain": text })]),
};
