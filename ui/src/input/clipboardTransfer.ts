// Copying the focused pane's selection to the clipboard and pasting the
// clipboard, or the window's paste event, into a terminal.

import type { ClipboardAccess } from "./clipboard";
import type { InputBackend, InputTabs } from "./inputSurface";
import { orderedSelection, samePoint, selectionOf } from "./selection";
import { logFailure } from "./sendFailure";
import { isTextField } from "./textField";

/** Ctrl+V: lets a program that reads images from the clipboard take one. */
const PASTE_IMAGE_BYTE = 0x16;
/** Fails the clipboard write of a selection whose text came back empty. */
const NOTHING_TO_COPY = new Error("the selection holds no text");

export interface ClipboardTransferDeps {
  tabs: InputTabs;
  backend: InputBackend;
  clipboard: ClipboardAccess;
  /** The user learns that a selection did not reach the clipboard. */
  copyFailed(reason: unknown): void;
}

export function createClipboardTransfer({ tabs, backend, clipboard, copyFailed }: ClipboardTransferDeps) {
  async function copySelection(): Promise<void> {
    const focused = tabs.focusedTerminalId();
    const sel = focused === null ? undefined : selectionOf(focused);
    const frame = focused === null ? undefined : tabs.latestFrame(focused);
    if (!sel || !frame || samePoint(sel.anchor, sel.head)) return;
    const { start, end } = orderedSelection(sel);
    const answer = backend.copySelectionText(frame.tab_id, {
      startCol: start.col,
      startRow: start.screenRow,
      endCol: end.col,
      endRow: end.screenRow,
    });
    // The write starts now, inside the user's gesture, and waits for the text;
    // an empty or failed answer fails it and the clipboard keeps what it held.
    const written = clipboard.writeText(answer.then((text) => text || Promise.reject(NOTHING_TO_COPY)));
    const [read, write] = await Promise.allSettled([answer, written]);
    const failure = read.status === "rejected" ? read : read.value && write.status === "rejected" ? write : null;
    if (!failure) return;
    console.error("copy failed:", failure.reason);
    copyFailed(failure.reason);
  }

  async function pasteToTerminal(pane: number | null = tabs.focusedTerminalId()): Promise<void> {
    if (pane === null) return;
    const text = await clipboard.readText().catch(() => "");
    if (text) {
      await backend.writePaste(pane, text);
      return;
    }
    try {
      await clipboard.readImage();
    } catch {
      return; // No image either: nothing to paste.
    }
    await backend.writeInput(pane, [PASTE_IMAGE_BYTE]);
  }

  /** The window's paste event outside text fields goes to the focused terminal. */
  function onWindowPaste(e: ClipboardEvent): void {
    if (isTextField(e.target)) return;
    const text = e.clipboardData?.getData("text") ?? "";
    const pane = tabs.focusedTerminalId();
    if (!text || pane === null) return;
    e.preventDefault();
    backend.writePaste(pane, text).catch(logFailure("write_paste"));
  }

  return { copySelection, pasteToTerminal, onWindowPaste };
}
