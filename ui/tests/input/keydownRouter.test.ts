import { beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import type { KeyEventWire, RenderFrame } from "../../src/backend/wireTypes";
import { recordImeCommit } from "../../src/input/imeDuplicateFilter";
import { createKeyOwnerHistory, type KeyOwnerHistory } from "../../src/input/keyOwnerHistory";
import { keyOwnerNow, routeKeydown, routeKeyup, type KeyRoutingContext } from "../../src/input/keydownRouter";
import { createKeybindingStore } from "../../src/keybindings/keybindingStore";
import type { KeyPlatform } from "../../src/keybindings/platform";

interface Log {
  ran: string[];
  sent: [number, KeyEventWire][];
  other: string[];
}

let log: Log;
let kittyFlags: number;
let selection: boolean;
let suspended: boolean;
let reconnecting: boolean;
let focused: number | null;
let openPanes: Set<number>;
let owners: KeyOwnerHistory;

beforeEach(() => {
  focused = 5;
  openPanes = new Set([5, 7]);
  owners = createKeyOwnerHistory();
  log = { ran: [], sent: [], other: [] };
  kittyFlags = 0;
  selection = false;
  suspended = false;
  reconnecting = false;
  checkStaleImeRecord();
});

// Leaves no IME record behind from an earlier test.
function checkStaleImeRecord(): void {
  recordImeCommit("", -1000);
}

const HANDLED = new Set(["palette.open", "tab.new", "layout.split.right", "edit.paste", "edit.selectAll"]);

function context(platform: KeyPlatform): KeyRoutingContext {
  const bindings = createKeybindingStore(platform, async () => {});
  return {
    bindings,
    mac: platform === "mac",
    routingSuspended: () => suspended,
    focusedTerminalId: () => focused,
    keyOwners: owners,
    paneOpen: (pane) => openPanes.has(pane),
    latestFrame: () => ({ kitty_flags: kittyFlags }) as RenderFrame,
    hasSelection: () => selection,
    copySelection: () => log.other.push("copy"),
    pasteToTerminal: (pane) => log.other.push(`paste ${pane}`),
    isReconnecting: () => reconnecting,
    closeTab: (pane) => log.other.push(`close ${pane}`),
    switchToWorkspaceTab: (n) => log.other.push(`tab ${n}`),
    runAction: (id) => {
      const runs = HANDLED.has(id) || (id === "edit.copy" && selection);
      if (runs) log.ran.push(id);
      return runs;
    },
    focusTerminalInput: () => log.other.push("focus"),
    clearSelection: () => log.other.push("clear"),
    writeKey: (pane, wire) => log.sent.push([pane, wire]),
  };
}

function key(init: KeyboardEventInit, target?: Element, type = "keydown", pressedAt?: number): KeyboardEvent {
  const event = new KeyboardEvent(type, { cancelable: true, bubbles: true, ...init });
  if (pressedAt !== undefined) Object.defineProperty(event, "timeStamp", { value: pressedAt });
  if (target) {
    document.body.appendChild(target);
    target.dispatchEvent(event);
    target.remove();
  }
  return event;
}

const field = () => document.createElement("input");

describe("keydown routing", () => {
  it.each<{ name: string; platform: KeyPlatform; init: KeyboardEventInit; ran: string[]; sent: boolean; prevented: boolean }>([
    { name: "Ctrl+Shift+K opens the palette", platform: "other", init: { key: "K", code: "KeyK", ctrlKey: true, shiftKey: true }, ran: ["palette.open"], sent: false, prevented: true },
    { name: "Ctrl+K goes to the terminal", platform: "other", init: { key: "k", code: "KeyK", ctrlKey: true }, ran: [], sent: true, prevented: true },
    { name: "Ctrl+Shift+C without selection reaches nothing", platform: "other", init: { key: "C", code: "KeyC", ctrlKey: true, shiftKey: true }, ran: [], sent: false, prevented: false },
    { name: "Ctrl+C without selection interrupts", platform: "other", init: { key: "c", code: "KeyC", ctrlKey: true }, ran: [], sent: true, prevented: true },
    { name: "Ctrl+Shift+D splits right", platform: "other", init: { key: "D", code: "KeyD", ctrlKey: true, shiftKey: true }, ran: ["layout.split.right"], sent: false, prevented: true },
    { name: "Ctrl+Shift+PageUp matches nothing and stays off the terminal", platform: "other", init: { key: "PageUp", code: "PageUp", ctrlKey: true, shiftKey: true }, ran: [], sent: false, prevented: false },
    { name: "Cmd+T opens a tab on a Mac", platform: "mac", init: { key: "t", code: "KeyT", metaKey: true }, ran: ["tab.new"], sent: false, prevented: true },
    { name: "Cmd+J is kept from the terminal", platform: "mac", init: { key: "j", code: "KeyJ", metaKey: true }, ran: [], sent: false, prevented: false },
    { name: "a plain letter is typed", platform: "other", init: { key: "x", code: "KeyX" }, ran: [], sent: true, prevented: true },
  ])("$name", ({ platform, init, ran, sent, prevented }) => {
    const e = key(init);
    routeKeydown(e, context(platform));
    expect(log.ran).toEqual(ran);
    expect(log.sent.length > 0).toBe(sent);
    expect(e.defaultPrevented).toBe(prevented);
  });

  it("sends the encoded key to the focused pane and clears its selection", () => {
    routeKeydown(key({ key: "ArrowUp", code: "ArrowUp", repeat: true }), context("other"));
    expect(log.other).toEqual(["clear"]);
    expect(log.sent[0][0]).toBe(5);
    expect(log.sent[0][1]).toMatchObject({ code: "ArrowUp", action: "repeat", utf8: null });
  });

  it("copies with Ctrl+C over a selection and pastes with Ctrl+V on Windows", () => {
    selection = true;
    routeKeydown(key({ key: "c", code: "KeyC", ctrlKey: true }), context("windows"));
    selection = false;
    routeKeydown(key({ key: "v", code: "KeyV", ctrlKey: true }), context("windows"));
    expect(log.other).toEqual(["copy", "paste 5"]);
    expect(log.sent).toEqual([]);
  });

  it("closes a reconnecting pane on Ctrl+C", () => {
    reconnecting = true;
    const e = key({ key: "c", code: "KeyC", ctrlKey: true });
    routeKeydown(e, context("other"));
    expect(log.other).toEqual(["close 5"]);
    expect(e.defaultPrevented).toBe(true);
  });

  it("switches tabs by number even inside a text field", () => {
    const e = key({ key: "#", code: "Digit3", ctrlKey: true, shiftKey: true }, field());
    routeKeydown(e, context("other"));
    expect(log.other).toEqual(["tab 3"]);
    expect(e.defaultPrevented).toBe(true);
  });

  it("leaves select all and paste to a text field, but opens the palette from it", () => {
    routeKeydown(key({ key: "A", code: "KeyA", ctrlKey: true, shiftKey: true }, field()), context("other"));
    routeKeydown(key({ key: "V", code: "KeyV", ctrlKey: true, shiftKey: true }, field()), context("other"));
    routeKeydown(key({ key: "a", code: "KeyA" }, field()), context("other"));
    expect(log.ran).toEqual([]);
    routeKeydown(key({ key: "K", code: "KeyK", ctrlKey: true, shiftKey: true }, field()), context("other"));
    expect(log.ran).toEqual(["palette.open"]);
    expect(log.sent).toEqual([]);
  });

  it("types nothing while the palette has the keyboard", () => {
    suspended = true;
    routeKeydown(key({ key: "x", code: "KeyX" }), context("other"));
    routeKeydown(key({ key: "K", code: "KeyK", ctrlKey: true, shiftKey: true }), context("other"));
    expect(log).toEqual({ ran: [], sent: [], other: [] });
  });

  it("sends a bare Shift only once the program asked for kitty keys", () => {
    routeKeydown(key({ key: "Shift", code: "ShiftLeft", shiftKey: true }), context("other"));
    expect(log.sent).toEqual([]);
    kittyFlags = 1;
    routeKeydown(key({ key: "Shift", code: "ShiftLeft", shiftKey: true }), context("other"));
    expect(log.sent.map(([, w]) => [w.action, w.utf8])).toEqual([["press", null]]);
  });

  it("hands a dead key to the capture area", () => {
    const e = key({ key: "Dead", code: "Quote" });
    routeKeydown(e, context("other"));
    expect(log.other).toEqual(["focus"]);
    expect(e.defaultPrevented).toBe(false);
  });

  it("drops the keydown that repeats an IME commit and trims a longer one", () => {
    // The commit and its keydown come at one instant, however slow the machine.
    const clock = vi.spyOn(performance, "now").mockReturnValue(1_000);
    onTestFinished(() => clock.mockRestore());
    recordImeCommit("é");
    const dup = key({ key: "é", code: "KeyE" });
    routeKeydown(dup, context("other"));
    expect(dup.defaultPrevented).toBe(true);
    expect(log.sent).toEqual([]);
    recordImeCommit("ab");
    routeKeydown(key({ key: "abc", code: "KeyC" }), context("other"));
    expect(log.sent.map(([, w]) => w.utf8)).toEqual(["c"]);
  });
});

describe("keyup routing", () => {
  it("reports releases only with the report-event-types flag, never prevented", () => {
    const release = () => key({ key: "a", code: "KeyA" }, undefined, "keyup");
    routeKeyup(release(), context("other"));
    kittyFlags = 1;
    routeKeyup(release(), context("other"));
    expect(log.sent).toEqual([]);
    kittyFlags = 2;
    const e = release();
    routeKeyup(e, context("other"));
    expect(log.sent.map(([p, w]) => [p, w.action])).toEqual([[5, "release"]]);
    expect(e.defaultPrevented).toBe(false);
  });

  it("keeps primary chords and text fields to the page", () => {
    kittyFlags = 2;
    routeKeyup(key({ key: "K", code: "KeyK", ctrlKey: true, shiftKey: true }, undefined, "keyup"), context("other"));
    routeKeyup(key({ key: "a", code: "KeyA" }, field(), "keyup"), context("other"));
    expect(log.sent).toEqual([]);
  });
});

describe("keys that arrive after a later click", () => {
  // A click at 100 ms moved the keyboard: the pane focused then, or a field, had it before.
  function clickAt100(): void {
    owners.notePress(100, keyOwnerNow(context("other"), document.activeElement));
  }
  const pressed = (at: number, init: KeyboardEventInit = { key: "x", code: "KeyX" }, target?: Element) =>
    key(init, target, "keydown", at);

  // laterTo: where a key pressed after the click goes.
  it.each<{ name: string; after: () => Element | undefined; laterTo: number | null }>([
    { name: "another pane was focused", after: () => ((focused = 7), undefined), laterTo: 7 },
    { name: "a field took the focus", after: () => field(), laterTo: null },
    { name: "a dialog opened", after: () => ((suspended = true), undefined), laterTo: null },
  ])("go to the pane that had the keyboard when $name", ({ after, laterTo }) => {
    clickAt100();
    const target = after();
    const early = pressed(90, { key: "x", code: "KeyX" }, target);
    routeKeydown(early, context("other"));
    expect(log.sent.map(([pane, w]) => [pane, w.utf8])).toEqual([[5, "x"]]);
    expect(early.defaultPrevented).toBe(true);
    // Pressed after the click: where the keyboard is now.
    const later = pressed(110, { key: "y", code: "KeyY" }, target);
    routeKeydown(later, context("other"));
    expect(log.sent.slice(1).map(([pane]) => pane)).toEqual(laterTo === null ? [] : [laterTo]);
  });

  it("run no shortcut and reach nothing when their pane has gone or a field had them", () => {
    clickAt100();
    focused = 7;
    const chord = pressed(80, { key: "T", code: "KeyT", ctrlKey: true, shiftKey: true });
    routeKeydown(chord, context("other"));
    expect(chord.defaultPrevented).toBe(true);
    openPanes.delete(5);
    routeKeydown(pressed(85), context("other"));
    expect(log).toEqual({ ran: [], sent: [], other: [] });

    const name = field();
    document.body.appendChild(name);
    name.focus();
    owners.notePress(200, keyOwnerNow(context("other"), document.activeElement));
    name.remove();
    const typedInField = pressed(150);
    routeKeydown(typedInField, context("other"));
    expect(typedInField.defaultPrevented).toBe(true);
    expect(log.sent).toEqual([]);
  });

  it("take the normal road when the click left the keyboard where it was", () => {
    clickAt100();
    routeKeydown(pressed(90), context("other"));
    expect(log.other).toEqual(["clear"]);
    expect(log.sent.map(([pane]) => pane)).toEqual([5]);
  });

  it("send their releases to the pane they were pressed in", () => {
    kittyFlags = 2;
    clickAt100();
    focused = 7;
    routeKeyup(key({ key: "x", code: "KeyX" }, undefined, "keyup", 95), context("other"));
    expect(log.sent.map(([pane, w]) => [pane, w.action])).toEqual([[5, "release"]]);
  });
});

describe("key owner history", () => {
  it("answers the owner before the first press after the key, and forgets presses keys have passed", () => {
    const history = createKeyOwnerHistory();
    history.notePress(100, { kind: "terminal", paneId: 1 });
    history.notePress(200, { kind: "terminal", paneId: 2 });
    expect(history.ownerAt(50)).toEqual({ kind: "terminal", paneId: 1 });
    expect(history.ownerAt(150)).toEqual({ kind: "terminal", paneId: 2 });
    expect(history.ownerAt(120)).toEqual({ kind: "terminal", paneId: 2 });
    expect(history.ownerAt(200)).toBeNull();
  });

  it("keeps a bounded number of presses", () => {
    const history = createKeyOwnerHistory();
    for (let i = 1; i <= 100; i++) history.notePress(i, { kind: "terminal", paneId: i });
    expect(history.ownerAt(0)).toEqual({ kind: "terminal", paneId: 69 });
  });
});
