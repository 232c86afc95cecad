// The context menu of a local entry: open, reveal, the terminal items
// (cd and typing paths into a terminal of the tab), rename and delete.

import * as backend from "../backend/commandClient";
import type { LocalEntry } from "../backend/wireTypes";
import type { MenuEntry, MenuItem } from "../menus/menuStore";
import type { FileTarget } from "./fileTargets";
import type { LocalListing } from "./localListing";
import { highlightedTargetPane } from "./targetHighlight";
import { cdInto, typePaths } from "./terminalPaths";

export interface LocalRowMenuContext {
  listing: LocalListing;
  targets: FileTarget[];
  startRename: (entry: LocalEntry) => void;
  askDelete: (subjects: LocalEntry[]) => void;
}

/** Types paths into a terminal pane; a failure goes to the error line. */
export function typeInto(listing: LocalListing, paneId: number | null, paths: string[]): Promise<void> {
  return typePaths(paneId, paths).catch(listing.report);
}

/** One target: act on it; several: a submenu naming them, ringing the pane under the pointer. */
function terminalItem(targets: FileTarget[], text: string, act: (paneId: number) => void): MenuItem {
  if (targets.length === 1) return { text, action: () => act(targets[0].id) };
  return {
    text,
    submenu: targets.map((t) => ({
      text: t.title,
      action: () => act(t.id),
      onHover: () => (highlightedTargetPane.value = t.id),
      onLeave: () => (highlightedTargetPane.value = null),
    })),
  };
}

export function localRowMenu(context: LocalRowMenuContext, row: LocalEntry, subjects: LocalEntry[]): MenuEntry[] {
  const { listing, targets } = context;
  const n = subjects.length;
  const paths = subjects.map((e) => e.path);
  const items: MenuEntry[] = [
    { text: n > 1 ? `Open ${n} items` : "Open", action: () => void listing.eachInTurn(paths, backend.localOpen) },
    { text: n > 1 ? `Reveal ${n} items` : "Reveal in file manager", action: () => void listing.eachInTurn(paths, backend.localReveal) },
  ];
  if (targets.length > 0) {
    items.push(null);
    if (row.is_dir) {
      items.push(terminalItem(targets, "cd here in terminal", (pane) => void cdInto(pane, row.path).catch(listing.report)));
    }
    const text = n > 1 ? `Insert ${n} paths into terminal` : "Insert path into terminal";
    items.push(terminalItem(targets, text, (pane) => void typeInto(listing, pane, paths)));
  }
  items.push(null, { text: "Rename", action: () => context.startRename(row) });
  items.push(null, { text: n > 1 ? `Delete ${n} items` : "Delete", danger: true, action: () => context.askDelete(subjects) });
  return items;
}
