import { describe, expect, it } from "vitest";
import { BARE_KEY_MESSAGE, createChordRecorder } from "../../src/keybindings/chordRecorder";
import { chordFromEvent, chordFromText, chordMatches, chordToText, isBindableChord } from "../../src/keybindings/keyChord";
import { createKeybindingStore } from "../../src/keybindings/keybindingStore";
import type { KeyPlatform } from "../../src/keybindings/platform";

const PLATFORMS: KeyPlatform[] = ["other", "windows", "mac"];

function storeFor(platform: KeyPlatform) {
  const saved: Record<string, string>[] = [];
  const store = createKeybindingStore(platform, async (map) => {
    saved.push(map);
  });
  return { store, saved };
}

/** The keyboard event a user presses for a chord on the platform. */
function eventFor(chordText: string, platform: KeyPlatform): KeyboardEvent {
  const chord = chordFromText(chordText)!;
  const mac = platform === "mac";
  const letter = /^[a-z]$/.test(chord.key);
  const digit = /^[0-9]$/.test(chord.key);
  const code = letter ? `Key${chord.key.toUpperCase()}` : digit ? `Digit${chord.key}` : chord.key;
  const shift = chord.shift || (chord.primary && !mac);
  const key = letter && shift ? chord.key.toUpperCase() : chord.key;
  return new KeyboardEvent("keydown", {
    key,
    code,
    shiftKey: shift,
    altKey: chord.alt,
    ctrlKey: chord.primary && !mac,
    metaKey: chord.primary && mac,
  });
}

describe("every default chord", () => {
  describe.each(PLATFORMS)("on %s", (platform) => {
    const { store } = storeFor(platform);
    const entries = store.table.filter((e) => !e.info);

    it.each(entries.map((e) => [e.id, e] as const))("%s is reached by its own keys first", (_id, entry) => {
      const event = eventFor(chordToText(entry.default), platform);
      const first = entries.find((e) => chordMatches(store.currentChord(e.id), event, platform));
      expect(first?.id).toBe(entry.id);
    });

    it.each(entries.map((e) => [e.id, e] as const))("%s is recorded back as itself", (_id, entry) => {
      const event = eventFor(chordToText(entry.default), platform);
      const recorded = chordFromEvent(event, platform);
      expect(chordToText(recorded)).toBe(chordToText(entry.default));
      expect(isBindableChord(recorded)).toBe(true);
      expect(store.findChordConflict(entry.id, recorded)).toBeNull();
    });
  });

  it("keeps Split Down apart from Split Right on every platform", () => {
    expect(chordToText(storeFor("mac").store.currentChord("layout.split.down"))).toBe("Mod+Shift+d");
    expect(chordToText(storeFor("other").store.currentChord("layout.split.down"))).toBe("Mod+Alt+d");
    expect(storeFor("other").store.shortcutLabelsById("layout.split.down")).toEqual(["Ctrl", "Shift", "Alt", "D"]);
  });
});

describe("keybinding store", () => {
  it("answers defaults, overrides and unknown ids", () => {
    const { store } = storeFor("other");
    store.loadKeybindings({ "tab.new": "Alt+t", "no.such": "Mod+q", "panel.git": "Mod+" });
    expect(store.overrides).toEqual({ "tab.new": "Alt+t", "panel.git": "Mod+" });
    expect(chordToText(store.currentChord("tab.new"))).toBe("Alt+t");
    expect(chordToText(store.currentChord("panel.git"))).toBe("Mod+g");
    expect(store.currentChord("no.such")).toEqual({ primary: false, shift: false, alt: false, key: "" });
    expect(store.isOverridden("tab.new")).toBe(true);
    expect(store.shortcutLabelsById("no.such")).toBeNull();
  });

  it("stores only differences from the defaults and persists every change", () => {
    const { store, saved } = storeFor("other");
    store.setBinding("tab.new", chordFromText("Mod+y")!);
    store.setBinding("tab.new", chordFromText("Mod+t")!);
    store.setBinding("panel.files", chordFromText("Mod++")!);
    store.resetBinding("tab.new");
    store.resetBinding("panel.files");
    expect(saved).toEqual([{ "tab.new": "Mod+y" }, {}, { "panel.files": "Mod++" }, {}]);
  });

  it("takes a redundant Shift on a primary chord off the Mac as the chord without it", () => {
    const { store } = storeFor("other");
    expect(store.findChordConflict("layout.split.down", chordFromText("Mod+Shift+d")!)?.label).toBe("Split Right");
    store.setBinding("layout.split.auto", chordFromText("Mod+Shift+e")!);
    expect(store.overrides).toEqual({ "layout.split.auto": "Mod+e" });
  });

  it("shows the tab-number entry with its suffix", () => {
    const entry = (platform: KeyPlatform) => storeFor(platform).store.table.find((e) => e.id === "nav.switchNumber")!;
    expect(storeFor("other").store.shortcutLabels(entry("other"))).toEqual(["Ctrl", "Shift", "1–9"]);
    expect(storeFor("mac").store.shortcutLabels(entry("mac"))).toEqual(["⌘", "1–9"]);
  });
});

describe("recording a chord", () => {
  const key = (init: KeyboardEventInit) => new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });

  it("refuses bare keys and conflicts, then binds", () => {
    const { store, saved } = storeFor("other");
    const recorder = createChordRecorder(store);
    let outside = 0;
    const listener = () => outside++;
    window.addEventListener("keydown", listener);
    recorder.toggle("layout.split.right");
    window.dispatchEvent(key({ key: "Shift", code: "ShiftLeft", shiftKey: true }));
    expect(recorder.message.value).toBe("");
    window.dispatchEvent(key({ key: "F5", code: "F5" }));
    expect(recorder.message.value).toBe(BARE_KEY_MESSAGE);
    window.dispatchEvent(key({ key: "A", code: "KeyA", shiftKey: true }));
    expect(recorder.message.value).toBe(BARE_KEY_MESSAGE);
    window.dispatchEvent(key({ key: "T", code: "KeyT", ctrlKey: true, shiftKey: true }));
    expect(recorder.message.value).toBe("Already used by “New Terminal Tab”.");
    const bound = key({ key: "F5", code: "F5", shiftKey: true });
    window.dispatchEvent(bound);
    expect(bound.defaultPrevented).toBe(true);
    expect(recorder.recording.value).toBeNull();
    expect(saved).toEqual([{ "layout.split.right": "Shift+F5" }]);
    window.dispatchEvent(key({ key: "x", code: "KeyX" }));
    expect(outside).toBe(1);
    window.removeEventListener("keydown", listener);
  });

  it("stops on Escape and on a second click of the same action", () => {
    const { store } = storeFor("other");
    const recorder = createChordRecorder(store);
    recorder.toggle("tab.new");
    window.dispatchEvent(key({ key: "Escape", code: "Escape" }));
    expect(recorder.recording.value).toBeNull();
    recorder.toggle("tab.new");
    recorder.toggle("tab.new");
    expect(recorder.recording.value).toBeNull();
  });
});
