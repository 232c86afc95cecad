// Decides where each keystroke of the window goes: the page's own shortcuts
// first, then the focused terminal as a key event for the backend to encode.
// A key pressed before a click that moved the keyboard elsewhere goes to the
// terminal that had it then, or nowhere.

import type { KeyEventWire, RenderFrame } from "../backend/wireTypes";
import { chordMatches, normalizedKey, primaryModifier } from "../keybindings/keyChord";
import type { KeybindingStore } from "../keybindings/keybindingStore";
import { checkImeDuplicate } from "./imeDuplicateFilter";
import { toKeyEventWire } from "./keyEventWire";
import { sameOwner, type KeyOwner, type KeyOwnerHistory } from "./keyOwnerHistory";
import { isModifierOnly } from "./keyText";
import { isTextField } from "./textField";

/** Kitty keyboard flag asking for key releases. */
const REPORT_EVENT_TYPES = 2;

// Inside a text field these stay the field's own, however they are bound.
const FIELD_EDITING_KEYS = new Set(["a", "c", "v", "x"]);

export interface KeyRoutingContext {
  bindings: Pick<KeybindingStore, "platform" | "table" | "currentChord">;
  mac: boolean;
  /** A dialog, the command palette or the first-run overlay has the keyboard. */
  routingSuspended(): boolean;
  focusedTerminalId(): number | null;
  /** Who had the keyboard before each recent pointer press. */
  keyOwners: Pick<KeyOwnerHistory, "ownerAt">;
  /** The pane is still in this window. */
  paneOpen(paneId: number): boolean;
  latestFrame(paneId: number): RenderFrame | undefined;
  hasSelection(): boolean;
  copySelection(): void;
  pasteToTerminal(paneId: number | null): void;
  isReconnecting(paneId: number): boolean;
  closeTab(paneId: number): void;
  /** Switches to the n-th workspace tab (1-based) when there is one. */
  switchToWorkspaceTab(n: number): void;
  /** Runs the action's handler when there is one and its condition holds; true when it ran. */
  runAction(actionId: string, event: KeyboardEvent): boolean;
  focusTerminalInput(): void;
  clearSelection(): void;
  writeKey(paneId: number, wire: KeyEventWire): void;
}

const ctrlAlone = (e: KeyboardEvent) => e.ctrlKey && !e.shiftKey && !e.altKey && !e.metaKey;

function handledByPage(e: KeyboardEvent, ctx: KeyRoutingContext, inField: boolean): boolean {
  const key = normalizedKey(e);
  const primary = primaryModifier(e, ctx.bindings.platform);
  if (ctx.bindings.platform === "windows" && !inField && ctrlAlone(e)) {
    if (key === "c" && ctx.hasSelection()) {
      e.preventDefault();
      ctx.copySelection();
      return true;
    }
    if (key === "v") {
      e.preventDefault();
      ctx.pasteToTerminal(ctx.focusedTerminalId());
      return true;
    }
  }
  const focused = ctx.focusedTerminalId();
  if (!inField && ctrlAlone(e) && key === "c" && focused !== null && ctx.isReconnecting(focused)) {
    e.preventDefault();
    ctx.closeTab(focused);
    return true;
  }
  if (primary && /^[1-9]$/.test(key)) {
    e.preventDefault();
    ctx.switchToWorkspaceTab(Number(key));
    return true;
  }
  return runBinding(e, ctx, inField);
}

function runBinding(e: KeyboardEvent, ctx: KeyRoutingContext, inField: boolean): boolean {
  for (const entry of ctx.bindings.table) {
    if (entry.info) continue;
    const chord = ctx.bindings.currentChord(entry.id);
    if (!chordMatches(chord, e, ctx.bindings.platform)) continue;
    if (inField && chord.primary && FIELD_EDITING_KEYS.has(chord.key)) continue;
    if (ctx.runAction(entry.id, e)) {
      e.preventDefault();
      return true;
    }
  }
  return false;
}

function kittyFlags(ctx: KeyRoutingContext, pane: number): number {
  return ctx.latestFrame(pane)?.kitty_flags ?? 0;
}

/** Who a key would go to now: a terminal pane, or the element that keeps it to itself. */
export function keyOwnerNow(ctx: KeyRoutingContext, target: EventTarget | null): KeyOwner {
  if (ctx.routingSuspended()) return { kind: "element", element: document.activeElement };
  const element = target instanceof Element ? target : null;
  if (isTextField(element)) return { kind: "element", element };
  const pane = ctx.focusedTerminalId();
  return pane === null ? { kind: "element", element } : { kind: "terminal", paneId: pane };
}

/** Who had the keyboard when the key was pressed, when that is not who has it now. */
function ownerWhenPressed(e: KeyboardEvent, ctx: KeyRoutingContext): KeyOwner | null {
  const then = ctx.keyOwners.ownerAt(e.timeStamp);
  return then && !sameOwner(then, keyOwnerNow(ctx, e.target)) ? then : null;
}

function sendKeyToTerminal(e: KeyboardEvent, ctx: KeyRoutingContext, target: number): void {
  if (isModifierOnly(e) && kittyFlags(ctx, target) === 0) return;
  if (e.key === "Dead") {
    // The dead key's composition runs in the capture area.
    ctx.focusTerminalInput();
    return;
  }
  const duplicate = checkImeDuplicate(e);
  if (duplicate.drop) {
    e.preventDefault();
    return;
  }
  const wire = toKeyEventWire(e, e.repeat ? "repeat" : "press", ctx.mac);
  if (!wire) return;
  if (duplicate.utf8 !== undefined) wire.utf8 = duplicate.utf8;
  e.preventDefault();
  ctx.clearSelection();
  ctx.writeKey(target, wire);
}

// Only the terminal it was typed for gets a late key. The page's shortcuts
// would act on what is shown now, a composition would run where the focus is
// now, and a field or dialog that took the focus since must not see it.
function routeLateKeydown(e: KeyboardEvent, ctx: KeyRoutingContext, owner: KeyOwner): void {
  e.preventDefault();
  if (owner.kind !== "terminal" || !ctx.paneOpen(owner.paneId)) return;
  if (e.metaKey || primaryModifier(e, ctx.bindings.platform) || e.key === "Dead") return;
  const wire = toKeyEventWire(e, e.repeat ? "repeat" : "press", ctx.mac);
  if (!wire || (isModifierOnly(e) && kittyFlags(ctx, owner.paneId) === 0)) return;
  ctx.writeKey(owner.paneId, wire);
}

export function routeKeydown(e: KeyboardEvent, ctx: KeyRoutingContext): void {
  const late = ownerWhenPressed(e, ctx);
  if (late) return routeLateKeydown(e, ctx, late);
  if (ctx.routingSuspended()) return;
  const inField = isTextField(e.target);
  if (handledByPage(e, ctx, inField)) return;
  // A primary chord never reaches the terminal, bound or not.
  if (e.metaKey || primaryModifier(e, ctx.bindings.platform) || inField) return;
  const target = ctx.focusedTerminalId();
  if (target !== null) sendKeyToTerminal(e, ctx, target);
}

function sendRelease(e: KeyboardEvent, ctx: KeyRoutingContext, target: number): void {
  if ((kittyFlags(ctx, target) & REPORT_EVENT_TYPES) === 0) return;
  const wire = toKeyEventWire(e, "release", ctx.mac);
  if (wire) ctx.writeKey(target, wire);
}

/** Releases go only to programs that asked for them; they are never prevented. */
export function routeKeyup(e: KeyboardEvent, ctx: KeyRoutingContext): void {
  if (e.metaKey || primaryModifier(e, ctx.bindings.platform)) return;
  const late = ownerWhenPressed(e, ctx);
  if (late) {
    if (late.kind === "terminal" && ctx.paneOpen(late.paneId)) sendRelease(e, ctx, late.paneId);
    return;
  }
  if (ctx.routingSuspended() || isTextField(e.target)) return;
  const target = ctx.focusedTerminalId();
  if (target !== null) sendRelease(e, ctx, target);
}
