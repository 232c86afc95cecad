// Key chords of the page's shortcuts and how keyboard events meet them.
// The primary modifier is Command on a Mac and Ctrl+Shift elsewhere, so plain
// Ctrl chords stay with the terminal. A chord matches an event only when the
// event holds exactly the modifiers the chord needs: no more, no fewer.

import { keyPlatform, type KeyPlatform } from "./platform";

export interface KeyChord {
  primary: boolean;
  shift: boolean;
  alt: boolean;
  /** A normalised key name, see normalizedKey. */
  key: string;
}

export type ChordEvent = Pick<KeyboardEvent, "key" | "code" | "shiftKey" | "ctrlKey" | "altKey" | "metaKey">;

interface ModifierSet {
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
  meta: boolean;
}

export const EMPTY_CHORD: KeyChord = { primary: false, shift: false, alt: false, key: "" };

export function primaryModifier(event: ChordEvent, platform: KeyPlatform = keyPlatform): boolean {
  if (platform === "mac") return event.metaKey && !event.ctrlKey;
  return event.ctrlKey && event.shiftKey && !event.metaKey;
}

/** Letters and digits follow the physical key whatever the layout; other keys their name. */
export function normalizedKey(event: Pick<KeyboardEvent, "key" | "code">): string {
  if (/^Key[A-Z]$/.test(event.code)) return event.code.charAt(3).toLowerCase();
  if (/^Digit[0-9]$/.test(event.code)) return event.code.charAt(5);
  if (event.key.length === 1) return event.key.toLowerCase();
  return event.key;
}

/**
 * Off the Mac, Shift is already part of the primary modifier, so a primary
 * chord's own Shift adds nothing: Mod+Shift+x and Mod+x are one chord there.
 */
export function canonicalChord(chord: KeyChord, platform: KeyPlatform = keyPlatform): KeyChord {
  return chord.primary && platform !== "mac" ? { ...chord, shift: false } : chord;
}

export function chordFromEvent(event: ChordEvent, platform: KeyPlatform = keyPlatform): KeyChord {
  const primary = primaryModifier(event, platform);
  return canonicalChord({ primary, shift: event.shiftKey, alt: event.altKey, key: normalizedKey(event) }, platform);
}

function requiredModifiers(chord: KeyChord, platform: KeyPlatform): ModifierSet {
  if (!chord.primary) return { ctrl: false, shift: chord.shift, alt: chord.alt, meta: false };
  if (platform === "mac") return { ctrl: false, shift: chord.shift, alt: chord.alt, meta: true };
  return { ctrl: true, shift: true, alt: chord.alt, meta: false };
}

export function chordMatches(chord: KeyChord, event: ChordEvent, platform: KeyPlatform = keyPlatform): boolean {
  if (chord.key === "" || normalizedKey(event) !== chord.key) return false;
  const need = requiredModifiers(chord, platform);
  return (
    event.ctrlKey === need.ctrl &&
    event.shiftKey === need.shift &&
    event.altKey === need.alt &&
    event.metaKey === need.meta
  );
}

export function chordToText(chord: KeyChord): string {
  const parts: string[] = [];
  if (chord.primary) parts.push("Mod");
  if (chord.shift) parts.push("Shift");
  if (chord.alt) parts.push("Alt");
  parts.push(chord.key);
  return parts.join("+");
}

export function chordFromText(text: string): KeyChord | null {
  const pieces = text.split("+");
  const key = text === "+" || text.endsWith("++") ? "+" : pieces[pieces.length - 1];
  if (key === "") return null;
  return {
    primary: pieces.includes("Mod"),
    shift: pieces.includes("Shift"),
    alt: pieces.includes("Alt"),
    key,
  };
}

export function sameChord(a: KeyChord, b: KeyChord, platform: KeyPlatform = keyPlatform): boolean {
  return chordToText(canonicalChord(a, platform)) === chordToText(canonicalChord(b, platform));
}

/** A bare key, or Shift with a character key, would take typing away from the terminal. */
export function isBindableChord(chord: KeyChord): boolean {
  if (chord.key === "") return false;
  return chord.primary || chord.alt || (chord.shift && chord.key.length > 1);
}
