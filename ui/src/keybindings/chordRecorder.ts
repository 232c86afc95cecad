// Recording a new chord for an action: the next bindable, unused key chord
// becomes its binding. While recording, no other listener sees a keydown.

import { ref, type Ref } from "vue";
import { isModifierOnly } from "../input/keyText";
import { chordFromEvent, isBindableChord, type ChordEvent } from "./keyChord";
import type { KeybindingStore } from "./keybindingStore";

export const BARE_KEY_MESSAGE = "Add a modifier (⌘, ⌥…) — a bare key would clash with the terminal.";

export const conflictMessage = (label: string) => `Already used by “${label}”.`;

export interface ChordRecorder {
  /** The action being recorded, or null. */
  recording: Ref<string | null>;
  message: Ref<string>;
  /** Starts recording for the action, or stops when it is the one being recorded. */
  toggle(id: string): void;
  stop(): void;
  /** What the capture listener does with one keydown; exposed for the list's own use. */
  handleKeydown(event: ChordEvent): void;
}

export function createChordRecorder(store: KeybindingStore, target: Window = window): ChordRecorder {
  const recording = ref<string | null>(null);
  const message = ref("");

  const onKeydown = (event: KeyboardEvent) => {
    event.preventDefault();
    event.stopPropagation();
    recorder.handleKeydown(event);
  };

  const stop = () => {
    if (recording.value === null) return;
    recording.value = null;
    message.value = "";
    target.removeEventListener("keydown", onKeydown, true);
  };

  const start = (id: string) => {
    if (recording.value === null) target.addEventListener("keydown", onKeydown, true);
    recording.value = id;
    message.value = "";
  };

  const recorder: ChordRecorder = {
    recording,
    message,
    toggle: (id) => (recording.value === id ? stop() : start(id)),
    stop,
    handleKeydown: (event) => {
      const id = recording.value;
      if (id === null) return;
      if (event.key === "Escape") return stop();
      if (isModifierOnly(event)) return;
      const chord = chordFromEvent(event, store.platform);
      if (!isBindableChord(chord)) {
        message.value = BARE_KEY_MESSAGE;
        return;
      }
      const conflict = store.findChordConflict(id, chord);
      if (conflict) {
        message.value = conflictMessage(conflict.label);
        return;
      }
      store.setBinding(id, chord);
      stop();
    },
  };
  return recorder;
}
