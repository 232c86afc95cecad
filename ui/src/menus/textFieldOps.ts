// Copy, cut, paste and select all on a text field, for the page's own menus
// and the native Edit menu.

import { systemClipboard, type ClipboardAccess } from "../input/clipboard";
import type { TextField } from "../input/textField";

export function fieldHasSelection(field: TextField): boolean {
  return (field.selectionEnd ?? 0) > (field.selectionStart ?? 0);
}

function selectedText(field: TextField): string {
  return field.value.slice(field.selectionStart ?? 0, field.selectionEnd ?? 0);
}

// Some input types (number, email) refuse selection ranges; the caret then stays where it is.
function placeCaret(field: TextField, at: number): void {
  try {
    field.setSelectionRange(at, at);
  } catch {
    /* the field has no caret to place */
  }
}

function replaceSelection(field: TextField, start: number, end: number, text: string): void {
  field.value = field.value.slice(0, start) + text + field.value.slice(end);
  field.focus();
  placeCaret(field, start + text.length);
  field.dispatchEvent(new Event("input", { bubbles: true }));
}

/** True when the selection reached the clipboard. */
export async function copyFromField(field: TextField, clipboard: ClipboardAccess = systemClipboard): Promise<boolean> {
  const text = selectedText(field);
  if (text === "") return false;
  try {
    await clipboard.writeText(text);
    return true;
  } catch (err) {
    console.error("clipboard write failed:", err);
    return false;
  }
}

export async function cutFromField(field: TextField, clipboard: ClipboardAccess = systemClipboard): Promise<void> {
  const start = field.selectionStart ?? 0;
  const end = field.selectionEnd ?? 0;
  if (!(await copyFromField(field, clipboard))) return;
  replaceSelection(field, start, end, "");
}

export async function pasteIntoField(field: TextField, clipboard: ClipboardAccess = systemClipboard): Promise<void> {
  let text: string;
  try {
    text = await clipboard.readText();
  } catch (err) {
    console.error("clipboard read failed:", err);
    return;
  }
  if (!text) return;
  const start = field.selectionStart ?? field.value.length;
  const end = field.selectionEnd ?? field.value.length;
  replaceSelection(field, start, end, text);
}

export function selectAllInField(field: TextField): void {
  field.focus();
  try {
    field.select();
  } catch {
    /* nothing to select in this field */
  }
}
