// The record the backend encodes into terminal bytes for one key event.

import type { KeyEventWire } from "../backend/wireTypes";
import { keyText, unshiftedCodepoint, type KeyEventFields } from "./keyText";
import { isMacPlatform } from "./macPlatform";

/** Nothing while an input method composes or a dead key waits: those keys belong to the composition. */
export function toKeyEventWire(
  event: KeyEventFields,
  action: KeyEventWire["action"],
  mac: boolean = isMacPlatform(),
): KeyEventWire | null {
  if (event.isComposing || event.key === "Dead") return null;
  return {
    code: event.code,
    action,
    utf8: keyText(event),
    unshifted_codepoint: unshiftedCodepoint(event, mac),
    shift: event.shiftKey,
    ctrl: event.ctrlKey,
    alt: event.altKey,
    super_key: event.metaKey,
    caps_lock: event.getModifierState("CapsLock"),
    num_lock: event.getModifierState("NumLock"),
  };
}
