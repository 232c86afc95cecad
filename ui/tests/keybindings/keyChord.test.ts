import { describe, expect, it } from "vitest";
import { chordLabels } from "../../src/keybindings/keyCapLabels";
import {
  chordFromEvent,
  chordFromText,
  chordMatches,
  chordToText,
  isBindableChord,
  normalizedKey,
  type KeyChord,
} from "../../src/keybindings/keyChord";
import { detectKeyPlatform, type KeyPlatform } from "../../src/keybindings/platform";

interface Press {
  key: string;
  code?: string;
  ctrl?: boolean;
  shift?: boolean;
  alt?: boolean;
  meta?: boolean;
}

const press = (p: Press) => ({
  key: p.key,
  code: p.code ?? "",
  ctrlKey: p.ctrl ?? false,
  shiftKey: p.shift ?? false,
  altKey: p.alt ?? false,
  metaKey: p.meta ?? false,
});

const chord = (text: string) => chordFromText(text)!;

describe("chord text", () => {
  it.each([
    { text: "Mod+Shift+d", chord: { primary: true, shift: true, alt: false, key: "d" } },
    { text: "Shift+PageUp", chord: { primary: false, shift: true, alt: false, key: "PageUp" } },
    { text: "Mod+Alt+Enter", chord: { primary: true, shift: false, alt: true, key: "Enter" } },
    { text: "Mod++", chord: { primary: true, shift: false, alt: false, key: "+" } },
    { text: "++", chord: { primary: false, shift: false, alt: false, key: "+" } },
    { text: "+", chord: { primary: false, shift: false, alt: false, key: "+" } },
    { text: "Hyper+Mod+k", chord: { primary: true, shift: false, alt: false, key: "k" } },
  ])("$text reads and writes back", ({ text, chord: expected }) => {
    expect(chordFromText(text)).toEqual(expected);
    if (!text.startsWith("Hyper") && text !== "++") expect(chordToText(expected)).toBe(text);
  });

  it.each(["Mod+", ""])("%j is no chord", (text) => {
    expect(chordFromText(text)).toBeNull();
  });

  it("writes a chord on the plus key with a doubled plus", () => {
    expect(chordToText({ primary: true, shift: false, alt: false, key: "+" })).toBe("Mod++");
  });
});

describe("normalised keys", () => {
  it.each([
    { ev: { key: "D", code: "KeyD" }, key: "d" },
    { ev: { key: "ф", code: "KeyA" }, key: "a" },
    { ev: { key: "!", code: "Digit1" }, key: "1" },
    { ev: { key: "+", code: "Equal" }, key: "+" },
    { ev: { key: "PageUp", code: "PageUp" }, key: "PageUp" },
  ])("$ev.key on $ev.code is $key", ({ ev, key }) => {
    expect(normalizedKey(ev)).toBe(key);
  });
});

describe("matching on the exact modifier set", () => {
  it.each<{ platform: KeyPlatform; chord: string; ev: Press; match: boolean }>([
    { platform: "other", chord: "Mod+k", ev: { key: "K", code: "KeyK", ctrl: true, shift: true }, match: true },
    { platform: "other", chord: "Mod+k", ev: { key: "k", code: "KeyK", ctrl: true }, match: false },
    { platform: "other", chord: "Mod+d", ev: { key: "D", code: "KeyD", ctrl: true, shift: true, alt: true }, match: false },
    { platform: "other", chord: "Mod+Alt+d", ev: { key: "D", code: "KeyD", ctrl: true, shift: true, alt: true }, match: true },
    { platform: "other", chord: "Mod+Alt+d", ev: { key: "D", code: "KeyD", ctrl: true, shift: true }, match: false },
    { platform: "other", chord: "Mod+k", ev: { key: "K", code: "KeyK", ctrl: true, shift: true, meta: true }, match: false },
    { platform: "other", chord: "Shift+PageUp", ev: { key: "PageUp", code: "PageUp", shift: true }, match: true },
    { platform: "other", chord: "Shift+PageUp", ev: { key: "PageUp", code: "PageUp", shift: true, ctrl: true }, match: false },
    { platform: "other", chord: "Shift+PageUp", ev: { key: "PageUp", code: "PageUp" }, match: false },
    { platform: "mac", chord: "Mod+d", ev: { key: "d", code: "KeyD", meta: true }, match: true },
    { platform: "mac", chord: "Mod+d", ev: { key: "D", code: "KeyD", meta: true, shift: true }, match: false },
    { platform: "mac", chord: "Mod+Shift+d", ev: { key: "D", code: "KeyD", meta: true, shift: true }, match: true },
    { platform: "mac", chord: "Mod+d", ev: { key: "d", code: "KeyD", meta: true, ctrl: true }, match: false },
    { platform: "mac", chord: "Mod+k", ev: { key: "K", code: "KeyK", ctrl: true, shift: true }, match: false },
  ])("$platform: $chord against $ev", ({ platform, chord: text, ev, match }) => {
    expect(chordMatches(chord(text), press(ev), platform)).toBe(match);
  });

  it("reads events the way they match", () => {
    expect(chordToText(chordFromEvent(press({ key: "D", code: "KeyD", ctrl: true, shift: true }), "other"))).toBe("Mod+d");
    expect(chordToText(chordFromEvent(press({ key: "D", code: "KeyD", meta: true, shift: true }), "mac"))).toBe("Mod+Shift+d");
    expect(chordToText(chordFromEvent(press({ key: "F5", code: "F5", shift: true }), "other"))).toBe("Shift+F5");
  });
});

describe("bindable chords", () => {
  it.each<[KeyChord, boolean]>([
    [chord("F5"), false],
    [chord("Shift+a"), false],
    [chord("Shift+F5"), true],
    [chord("Alt+x"), true],
    [chord("Mod+x"), true],
    [{ primary: true, shift: false, alt: false, key: "" }, false],
  ])("%j → %s", (c, bindable) => {
    expect(isBindableChord(c)).toBe(bindable);
  });
});

describe("key caps", () => {
  it.each<{ platform: KeyPlatform; chord: string; labels: string[] }>([
    { platform: "other", chord: "Mod+Shift+d", labels: ["Ctrl", "Shift", "D"] },
    { platform: "other", chord: "Mod+Alt+d", labels: ["Ctrl", "Shift", "Alt", "D"] },
    { platform: "other", chord: "Shift+PageUp", labels: ["Shift", "PgUp"] },
    { platform: "mac", chord: "Mod+Shift+d", labels: ["⌘", "⇧", "D"] },
    { platform: "mac", chord: "Mod+Alt+ArrowUp", labels: ["⌘", "⌥", "↑"] },
    { platform: "mac", chord: "Mod+Enter", labels: ["⌘", "↵"] },
    { platform: "other", chord: "Alt+Escape", labels: ["Alt", "Esc"] },
    { platform: "other", chord: "Mod+ ", labels: ["Ctrl", "Shift", "Space"] },
    { platform: "other", chord: "Mod+Home", labels: ["Ctrl", "Shift", "Home"] },
  ])("$platform $chord", ({ platform, chord: text, labels }) => {
    expect(chordLabels(chord(text), platform)).toEqual(labels);
  });
});

describe("platform", () => {
  it.each([
    { nav: { platform: "MacIntel", userAgent: "" }, platform: "mac" },
    { nav: { platform: "iPad", userAgent: "" }, platform: "mac" },
    { nav: { platform: "", userAgent: "AppleWebKit (Macintosh; Intel Mac OS X 10_15)" }, platform: "mac" },
    { nav: { platform: "Win32", userAgent: "" }, platform: "windows" },
    { nav: { platform: "Linux x86_64", userAgent: "" }, platform: "other" },
  ])("$nav.platform $nav.userAgent", ({ nav, platform }) => {
    expect(detectKeyPlatform(nav)).toBe(platform);
  });
});
