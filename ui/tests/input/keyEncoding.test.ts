import { describe, expect, it } from "vitest";
import { toKeyEventWire } from "../../src/input/keyEventWire";
import { isModifierOnly, keyText } from "../../src/input/keyText";
import { isTextField } from "../../src/input/textField";

interface KeyInit {
  key: string;
  code: string;
  shift?: boolean;
  ctrl?: boolean;
  alt?: boolean;
  composing?: boolean;
  repeat?: boolean;
  caps?: boolean;
}

function keyEvent(k: KeyInit) {
  return {
    key: k.key,
    code: k.code,
    shiftKey: k.shift ?? false,
    ctrlKey: k.ctrl ?? false,
    altKey: k.alt ?? false,
    metaKey: false,
    repeat: k.repeat ?? false,
    isComposing: k.composing ?? false,
    getModifierState: (m: string) => m === "CapsLock" && (k.caps ?? false),
  };
}

describe("key event wire", () => {
  it.each([
    { name: "Shift+A", ev: { key: "A", code: "KeyA", shift: true }, mac: false, utf8: "A", cp: 97 },
    { name: "AZERTY KeyQ", ev: { key: "a", code: "KeyQ" }, mac: false, utf8: "a", cp: 97 },
    { name: "Enter", ev: { key: "Enter", code: "Enter" }, mac: false, utf8: null, cp: 0 },
    { name: "Shift+1", ev: { key: "!", code: "Digit1", shift: true }, mac: false, utf8: "!", cp: 49 },
    { name: "Mac Option+e", ev: { key: "´", code: "KeyE", alt: true }, mac: true, utf8: "´", cp: 101 },
    { name: "Option elsewhere keeps the layout's letter", ev: { key: "ф", code: "KeyA", alt: true }, mac: false, utf8: "ф", cp: 0x444 },
    { name: "Shift+Quote", ev: { key: '"', code: "Quote", shift: true }, mac: false, utf8: '"', cp: 39 },
    { name: "IntlYen", ev: { key: "¥", code: "IntlYen" }, mac: false, utf8: "¥", cp: 0xa5 },
    { name: "Numpad7", ev: { key: "7", code: "Numpad7" }, mac: false, utf8: "7", cp: 55 },
    { name: "unknown code with text", ev: { key: "ü", code: "" }, mac: false, utf8: "ü", cp: 0xfc },
    { name: "unknown code with Shift", ev: { key: "Ü", code: "", shift: true }, mac: false, utf8: "Ü", cp: 0 },
    { name: "astral character", ev: { key: "😀", code: "" }, mac: false, utf8: "😀", cp: 0x1f600 },
    { name: "bare Shift", ev: { key: "Shift", code: "ShiftLeft", shift: true }, mac: false, utf8: null, cp: 0 },
  ])("$name", ({ ev, mac, utf8, cp }) => {
    const wire = toKeyEventWire(keyEvent(ev), "press", mac)!;
    expect(wire.code).toBe(ev.code);
    expect(wire.utf8).toBe(utf8);
    expect(wire.unshifted_codepoint).toBe(cp);
    expect(wire.shift).toBe(ev.shift ?? false);
  });

  it("carries action and lock states, and no super key", () => {
    const wire = toKeyEventWire(keyEvent({ key: "a", code: "KeyA", caps: true, repeat: true }), "repeat", false);
    expect(wire).toEqual({
      code: "KeyA",
      action: "repeat",
      utf8: "a",
      unshifted_codepoint: 97,
      shift: false,
      ctrl: false,
      alt: false,
      super_key: false,
      caps_lock: true,
      num_lock: false,
    });
  });

  it.each([
    { name: "composing", ev: { key: "a", code: "KeyA", composing: true } },
    { name: "dead key", ev: { key: "Dead", code: "Quote" } },
  ])("sends nothing while $name", ({ ev }) => {
    expect(toKeyEventWire(keyEvent(ev), "press", false)).toBeNull();
  });

  it("counts code points for key text and knows modifier-only keys", () => {
    expect(keyText({ key: "😀" })).toBe("😀");
    expect(keyText({ key: "ArrowUp" })).toBeNull();
    expect(["Shift", "Control", "Alt", "Meta", "CapsLock", "Fn"].every((key) => isModifierOnly({ key }))).toBe(true);
    expect(isModifierOnly({ key: "a" })).toBe(false);
  });
});

describe("text fields", () => {
  it.each([
    { html: "<textarea></textarea>", field: true },
    { html: "<textarea data-ime-capture></textarea>", field: false },
    { html: '<input type="text">', field: true },
    { html: "<input>", field: true },
    { html: '<input type="password">', field: true },
    { html: '<input type="number">', field: true },
    { html: '<input type="checkbox">', field: false },
    { html: "<div contenteditable></div>", field: false },
  ])("$html", ({ html, field }) => {
    const host = document.createElement("div");
    host.innerHTML = html;
    expect(isTextField(host.firstElementChild)).toBe(field);
  });
});
