// What a DOM key event means as text: the character it produced, and the
// code point of its key without Shift, following the user's layout.

import { isMacPlatform } from "./macPlatform";

/** The fields of a keyboard event the encoding reads. */
export type KeyEventFields = Pick<
  KeyboardEvent,
  "key" | "code" | "shiftKey" | "ctrlKey" | "altKey" | "metaKey" | "repeat" | "isComposing" | "getModifierState"
>;

const MODIFIER_ONLY_KEYS = new Set([
  "Shift",
  "Control",
  "Alt",
  "Meta",
  "CapsLock",
  "NumLock",
  "ScrollLock",
  "Fn",
  "FnLock",
  "Hyper",
  "Super",
  "Symbol",
]);

// The characters of the unshifted keys of a US layout.
const PUNCTUATION: Record<string, string> = {
  Backquote: "`",
  Minus: "-",
  Equal: "=",
  BracketLeft: "[",
  BracketRight: "]",
  Backslash: "\\",
  IntlBackslash: "\\",
  Semicolon: ";",
  Quote: "'",
  Comma: ",",
  Period: ".",
  Slash: "/",
  Space: " ",
  IntlYen: "\u00a5",
};

function singleCodePoint(text: string): number | null {
  const points = Array.from(text);
  return points.length === 1 ? points[0].codePointAt(0)! : null;
}

/** The key's text when it is exactly one code point; named keys ("Enter", "Dead") give null. */
export function keyText(event: Pick<KeyboardEvent, "key">): string | null {
  return singleCodePoint(event.key) === null ? null : event.key;
}

export function isModifierOnly(event: Pick<KeyboardEvent, "key">): boolean {
  return MODIFIER_ONLY_KEYS.has(event.key);
}

function letterCodePoint(event: Pick<KeyboardEvent, "key" | "code" | "altKey">, mac: boolean): number {
  // Option on a Mac composes other characters; the key's own letter is what counts then.
  const text = mac && event.altKey ? null : keyText(event);
  const lower = text === null ? null : singleCodePoint(text.toLowerCase());
  return lower ?? event.code.charCodeAt(3) + 32;
}

/** The code point of the key without Shift, 0 when there is none. */
export function unshiftedCodepoint(
  event: Pick<KeyboardEvent, "key" | "code" | "altKey" | "shiftKey">,
  mac: boolean = isMacPlatform(),
): number {
  const code = event.code;
  if (/^Key[A-Z]$/.test(code)) return letterCodePoint(event, mac);
  if (/^Digit[0-9]$/.test(code)) return code.charCodeAt(5);
  const punctuation = PUNCTUATION[code];
  if (punctuation !== undefined) return punctuation.codePointAt(0)!;
  if (/^Numpad[0-9]$/.test(code)) return code.charCodeAt(6);
  const text = keyText(event);
  if (text !== null && !event.shiftKey && !(mac && event.altKey)) return text.codePointAt(0)!;
  return 0;
}
