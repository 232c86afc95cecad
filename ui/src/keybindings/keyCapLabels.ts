// The key caps a chord is shown with.

import type { KeyChord } from "./keyChord";
import { keyPlatform, type KeyPlatform } from "./platform";

const KEY_LABELS: Record<string, string> = {
  ArrowUp: "↑",
  ArrowDown: "↓",
  ArrowLeft: "←",
  ArrowRight: "→",
  PageUp: "PgUp",
  PageDown: "PgDn",
  Enter: "↵",
  Escape: "Esc",
  " ": "Space",
};

function keyLabel(key: string): string {
  return KEY_LABELS[key] ?? (key.length === 1 ? key.toUpperCase() : key);
}

/** The caps as one text: run together on a Mac ("⌘T"), joined by "+" elsewhere ("Ctrl+Shift+T"). */
export function shortcutText(labels: string[], platform: KeyPlatform = keyPlatform): string {
  return labels.join(platform === "mac" ? "" : "+");
}

export function chordLabels(chord: KeyChord, platform: KeyPlatform = keyPlatform): string[] {
  const mac = platform === "mac";
  const labels: string[] = [];
  if (chord.primary) labels.push(...(mac ? ["⌘"] : ["Ctrl", "Shift"]));
  if (chord.shift && (mac || !chord.primary)) labels.push(mac ? "⇧" : "Shift");
  if (chord.alt) labels.push(mac ? "⌥" : "Alt");
  labels.push(keyLabel(chord.key));
  return labels;
}
