// The page's bindable actions in display and matching order, each with its
// default chord. Off the Mac, Mod already holds Shift, so Split Down takes Alt
// there to stay apart from Split Right.

import type { KeyChord } from "./keyChord";
import { keyPlatform, type KeyPlatform } from "./platform";

export const KEYBINDING_SECTIONS = ["General", "Tabs & Windows", "Layout", "Panels", "Scrolling", "Editing"] as const;

export type KeybindingSection = (typeof KEYBINDING_SECTIONS)[number];

export interface KeybindingEntry {
  id: string;
  label: string;
  section: KeybindingSection;
  hint?: string;
  default: KeyChord;
  editable: boolean;
  /** Shown in the list but handled before the table is consulted. */
  info: boolean;
  /** Shown in place of the key of an info entry. */
  displaySuffix?: string;
}

const mod = (key: string, extra: Partial<KeyChord> = {}): KeyChord => ({
  primary: true,
  shift: false,
  alt: false,
  key,
  ...extra,
});

interface EntryDef {
  id: string;
  label: string;
  section: KeybindingSection;
  chord: KeyChord;
  hint?: string;
  fixed?: boolean;
  info?: boolean;
  displaySuffix?: string;
}

function entry(def: EntryDef): KeybindingEntry {
  const result: KeybindingEntry = {
    id: def.id,
    label: def.label,
    section: def.section,
    default: def.chord,
    editable: !def.fixed,
    info: def.info === true,
  };
  if (def.hint !== undefined) result.hint = def.hint;
  if (def.displaySuffix !== undefined) result.displaySuffix = def.displaySuffix;
  return result;
}

export function buildKeybindingTable(platform: KeyPlatform): readonly KeybindingEntry[] {
  const splitDown = platform === "mac" ? mod("d", { shift: true }) : mod("d", { alt: true });
  return [
    entry({ id: "palette.open", label: "Open Command Palette", section: "General", chord: mod("k") }),
    entry({ id: "tab.new", label: "New Terminal Tab", section: "Tabs & Windows", chord: mod("t") }),
    entry({ id: "window.new", label: "New Window", section: "Tabs & Windows", chord: mod("n") }),
    entry({ id: "tab.close", label: "Close Tab", section: "Tabs & Windows", chord: mod("w") }),
    entry({
      id: "nav.switchNumber",
      label: "Switch to Tab 1–9",
      section: "Tabs & Windows",
      chord: mod("1"),
      fixed: true,
      info: true,
      displaySuffix: "1–9",
    }),
    entry({
      id: "layout.split.right",
      label: "Split Right",
      section: "Layout",
      chord: mod("d"),
      hint: "New terminal beside the focused pane",
    }),
    entry({
      id: "layout.split.down",
      label: "Split Down",
      section: "Layout",
      chord: splitDown,
      hint: "New terminal below the focused pane",
    }),
    entry({
      id: "layout.split.auto",
      label: "New Terminal in Workspace",
      section: "Layout",
      chord: mod("Enter"),
      hint: "Split the focused pane along its longer side",
    }),
    entry({ id: "panel.files", label: "Open File Browser", section: "Panels", chord: mod("b") }),
    entry({ id: "panel.git", label: "Open Git Panel", section: "Panels", chord: mod("g") }),
    entry({ id: "scroll.lineUp", label: "Scroll Up", section: "Scrolling", chord: mod("ArrowUp") }),
    entry({ id: "scroll.lineDown", label: "Scroll Down", section: "Scrolling", chord: mod("ArrowDown") }),
    entry({ id: "scroll.top", label: "Scroll to Top", section: "Scrolling", chord: mod("Home") }),
    entry({ id: "scroll.bottom", label: "Scroll to Bottom", section: "Scrolling", chord: mod("End") }),
    entry({
      id: "scroll.pageUp",
      label: "Scroll Page Up",
      section: "Scrolling",
      chord: { primary: false, shift: true, alt: false, key: "PageUp" },
    }),
    entry({
      id: "scroll.pageDown",
      label: "Scroll Page Down",
      section: "Scrolling",
      chord: { primary: false, shift: true, alt: false, key: "PageDown" },
    }),
    entry({
      id: "edit.copy",
      label: "Copy",
      section: "Editing",
      chord: mod("c"),
      hint: "Copy the selection. Also on the Edit menu.",
      fixed: true,
    }),
    entry({
      id: "edit.paste",
      label: "Paste",
      section: "Editing",
      chord: mod("v"),
      hint: "Paste the clipboard. Also on the Edit menu.",
      fixed: true,
    }),
    entry({
      id: "edit.selectAll",
      label: "Select All",
      section: "Editing",
      chord: mod("a"),
      hint: "Select the whole screen. Also on the Edit menu.",
      fixed: true,
    }),
  ];
}

export const KEYBINDING_TABLE = buildKeybindingTable(keyPlatform);
