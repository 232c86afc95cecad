// The user's rebindings: only chords that differ from the defaults are kept,
// and every change is saved to the configuration file through the backend.

import { reactive } from "vue";
import { setKeybindings } from "../backend/commandClient";
import { chordLabels } from "./keyCapLabels";
import {
  EMPTY_CHORD,
  canonicalChord,
  chordFromText,
  chordToText,
  sameChord,
  type KeyChord,
} from "./keyChord";
import { buildKeybindingTable, type KeybindingEntry } from "./keybindingTable";
import { keyPlatform, type KeyPlatform } from "./platform";

export type KeybindingOverrides = Record<string, string>;

export interface KeybindingStore {
  readonly platform: KeyPlatform;
  readonly table: readonly KeybindingEntry[];
  readonly overrides: Readonly<KeybindingOverrides>;
  currentChord(id: string): KeyChord;
  isOverridden(id: string): boolean;
  shortcutLabels(entry: KeybindingEntry): string[];
  shortcutLabelsById(id: string): string[] | null;
  /** The other action already answering to the chord; chords are compared as the platform reads them. */
  findChordConflict(id: string, chord: KeyChord): KeybindingEntry | null;
  setBinding(id: string, chord: KeyChord): void;
  resetBinding(id: string): void;
  loadKeybindings(map: Record<string, string> | null | undefined): void;
}

export type PersistKeybindings = (overrides: KeybindingOverrides) => Promise<void>;

export function createKeybindingStore(platform: KeyPlatform, persist: PersistKeybindings): KeybindingStore {
  const table = buildKeybindingTable(platform);
  const overrides = reactive<KeybindingOverrides>({});
  const entryOf = (id: string) => table.find((e) => e.id === id);

  const save = () => {
    persist({ ...overrides }).catch((err) => console.warn("set_keybindings failed:", err));
  };

  const currentChord = (id: string): KeyChord => {
    const entry = entryOf(id);
    if (!entry) return EMPTY_CHORD;
    const text = overrides[id];
    return (text === undefined ? null : chordFromText(text)) ?? entry.default;
  };

  const shortcutLabels = (entry: KeybindingEntry): string[] => {
    const labels = chordLabels(currentChord(entry.id), platform);
    if (entry.info && entry.displaySuffix !== undefined) labels[labels.length - 1] = entry.displaySuffix;
    return labels;
  };

  return {
    platform,
    table,
    overrides,
    currentChord,
    isOverridden: (id) => id in overrides,
    shortcutLabels,
    shortcutLabelsById: (id) => {
      const entry = entryOf(id);
      return entry ? shortcutLabels(entry) : null;
    },
    findChordConflict: (id, chord) =>
      table.find((e) => e.id !== id && !e.info && sameChord(currentChord(e.id), chord, platform)) ?? null,
    setBinding: (id, chord) => {
      const entry = entryOf(id);
      if (!entry) return;
      if (sameChord(entry.default, chord, platform)) delete overrides[id];
      else overrides[id] = chordToText(canonicalChord(chord, platform));
      save();
    },
    resetBinding: (id) => {
      if (!(id in overrides)) return;
      delete overrides[id];
      save();
    },
    loadKeybindings: (map) => {
      for (const id of Object.keys(overrides)) delete overrides[id];
      for (const [id, text] of Object.entries(map ?? {})) if (entryOf(id)) overrides[id] = text;
    },
  };
}

/** This window's bindings. */
export const keybindings = createKeybindingStore(keyPlatform, setKeybindings);
