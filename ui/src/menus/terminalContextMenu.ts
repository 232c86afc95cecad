// The page's own menu on a terminal pane: copy the link under the pointer,
// copy and paste, split the pane, move it out, close it.

import type { SplitDir } from "../layout/tree";
import { openContextMenu, type MenuEntry } from "./menuStore";

export interface TerminalMenuContext {
  /** The link under the pointer (only over the canvas itself), or null. */
  linkUnderPointer(event: MouseEvent): string | null;
  rememberContextLink(url: string | null): void;
  copyContextLink(): void;
  focusedTerminalId(): number | null;
  hasSelection(): boolean;
  copySelection(): void;
  pasteToTerminal(paneId: number | null): void;
  /** Pane count of the active workspace tab, null when the active tab is no workspace. */
  activeWorkspacePaneCount(): number | null;
  splitBesidePane(paneId: number, dir: SplitDir, placeFirst: boolean): void;
  moveToNewTab(paneId: number): void;
  closePane(paneId: number): void;
}

const SPLITS: [string, SplitDir, boolean][] = [
  ["Right", "h", false],
  ["Left", "h", true],
  ["Down", "v", false],
  ["Up", "v", true],
];

export function terminalMenuEntries(
  event: MouseEvent,
  paneUnderPointer: number | null,
  ctx: TerminalMenuContext,
): MenuEntry[] {
  const link = ctx.linkUnderPointer(event);
  ctx.rememberContextLink(link);
  const pane = paneUnderPointer ?? ctx.focusedTerminalId();
  const entries: MenuEntry[] = [];
  if (link) entries.push({ text: "Copy Link", action: () => ctx.copyContextLink() }, null);
  entries.push(
    { text: "Copy", disabled: !ctx.hasSelection(), action: () => ctx.copySelection() },
    { text: "Paste", action: () => ctx.pasteToTerminal(pane) },
  );
  const paneCount = ctx.activeWorkspacePaneCount();
  if (pane === null || paneCount === null) return entries;
  entries.push(
    null,
    {
      text: "Split",
      submenu: SPLITS.map(([text, dir, first]) => ({ text, action: () => ctx.splitBesidePane(pane, dir, first) })),
    },
    null,
    { text: "Move to New Tab", disabled: paneCount <= 1, action: () => ctx.moveToNewTab(pane) },
    { text: "Close Terminal", action: () => ctx.closePane(pane) },
  );
  return entries;
}

export function terminalContextMenu(event: MouseEvent, paneUnderPointer: number | null, ctx: TerminalMenuContext): void {
  openContextMenu(event.clientX, event.clientY, terminalMenuEntries(event, paneUnderPointer, ctx));
}
