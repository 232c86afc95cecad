// The selection model the file lists share: a set of entry paths and an
// anchor for Shift ranges, changed by presses on rows.

export interface FileSelection {
  selected: Set<string>;
  anchor: string | null;
}

export interface Modifiers {
  shiftKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
}

export const emptySelection = (): FileSelection => ({ selected: new Set(), anchor: null });

export const hasModifier = (e: Modifiers) => e.shiftKey || e.ctrlKey || e.metaKey;

/** The selection after a press on the row `path`; `visible` is the list order. */
export function pressRow(current: FileSelection, visible: string[], path: string, mods: Modifiers): FileSelection {
  const anchorAt = current.anchor === null ? -1 : visible.indexOf(current.anchor);
  if (mods.shiftKey && anchorAt >= 0) {
    const at = visible.indexOf(path);
    const [from, to] = anchorAt <= at ? [anchorAt, at] : [at, anchorAt];
    return { selected: new Set(visible.slice(from, to + 1)), anchor: current.anchor };
  }
  if (mods.ctrlKey || mods.metaKey) {
    const selected = new Set(current.selected);
    if (selected.has(path)) selected.delete(path);
    else selected.add(path);
    return { selected, anchor: path };
  }
  if (current.selected.has(path)) return current;
  return { selected: new Set([path]), anchor: path };
}

export const onlyRow = (path: string): FileSelection => ({ selected: new Set([path]), anchor: path });

/** What an action on a row works on: the selected visible entries when several are selected, else the row. */
export function subjectsOf<T extends { path: string }>(visible: T[], selection: FileSelection, row: T): T[] {
  if (!selection.selected.has(row.path) || selection.selected.size < 2) return [row];
  return visible.filter((e) => selection.selected.has(e.path));
}
