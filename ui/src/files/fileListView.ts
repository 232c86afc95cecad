// What a file list shows of its entries and how the pointer selects them:
// hidden files and the filter, the optional columns, the selection with its
// rubber band, and the view toggles of the "More actions" menu.

import { computed, h, ref, watch } from "vue";
import type { MenuItem } from "../menus/menuStore";
import { setShowChangedDate, setShowCreatedDate, setShowHiddenFiles, setShowSize, uiPrefs } from "../stores/uiPrefs";
import FileIcon from "./FileIcon.vue";
import type { FileColumn } from "./fileColumnWidths";
import { emptySelection, hasModifier, onlyRow, pressRow, subjectsOf, type FileSelection } from "./fileSelection";
import { startFileDrag, type FileDragItem, type FileDropTarget } from "./fileDrag";
import { startMarquee, type MarqueeRect } from "./marquee";

export interface FileRow {
  name: string;
  path: string;
  is_dir: boolean;
  is_symlink: boolean;
}

export interface ColumnSpec {
  key: FileColumn;
  label: string;
}

const EyeIcon = () => h(FileIcon, { name: "eye" });
const EyeOffIcon = () => h(FileIcon, { name: "eye-off" });

function toggleItem(text: string, shown: boolean, flip: () => void): MenuItem {
  return { text: `${shown ? "Hide" : "Show"} ${text}`, icon: shown ? EyeOffIcon : EyeIcon, action: flip };
}

/** The toggles of what a list shows; the created date only where entries have one. */
export function viewToggleItems(withCreated: boolean): MenuItem[] {
  const items = [
    toggleItem("hidden files", uiPrefs.show_hidden_files, () => setShowHiddenFiles(!uiPrefs.show_hidden_files)),
    toggleItem("size", uiPrefs.show_size, () => setShowSize(!uiPrefs.show_size)),
    toggleItem("changed date", uiPrefs.show_changed_date, () => setShowChangedDate(!uiPrefs.show_changed_date)),
  ];
  if (withCreated) {
    items.push(toggleItem("created date", uiPrefs.show_created_date, () => setShowCreatedDate(!uiPrefs.show_created_date)));
  }
  return items;
}

export interface FileListSource<E extends FileRow> {
  entries: () => E[];
  cwd: () => string;
  withCreated: boolean;
  dragItem: (entry: E) => FileDragItem;
  onDrop: (items: FileDragItem[], target: FileDropTarget) => void;
}

export function useFileListView<E extends FileRow>(source: FileListSource<E>) {
  const filterOpen = ref(false);
  const filterText = ref("");
  const selection = ref<FileSelection>(emptySelection());
  const marqueeRect = ref<MarqueeRect | null>(null);

  const visibleEntries = computed(() => {
    const needle = filterText.value.trim().toLowerCase();
    return source
      .entries()
      .filter((e) => (uiPrefs.show_hidden_files || !e.name.startsWith(".")) && (!needle || e.name.toLowerCase().includes(needle)));
  });
  const visiblePaths = computed(() => visibleEntries.value.map((e) => e.path));
  const optionalColumns = computed(() => {
    const columns: ColumnSpec[] = [];
    if (uiPrefs.show_size) columns.push({ key: "size", label: "Size" });
    if (uiPrefs.show_changed_date) columns.push({ key: "changed", label: "Changed" });
    if (source.withCreated && uiPrefs.show_created_date) columns.push({ key: "created", label: "Created" });
    return columns;
  });

  watch(source.cwd, () => {
    filterOpen.value = false;
    filterText.value = "";
    selection.value = emptySelection();
  });

  /** The entries an action on `row` works on; a row outside the selection becomes the selection. */
  function subjectsFor(row: E): E[] {
    if (!selection.value.selected.has(row.path)) selection.value = onlyRow(row.path);
    return subjectsOf(visibleEntries.value, selection.value, row);
  }

  function onRowDown(event: MouseEvent, row: E): void {
    selection.value = pressRow(selection.value, visiblePaths.value, row.path, event);
    const items = subjectsOf(visibleEntries.value, selection.value, row).map(source.dragItem);
    startFileDrag(items, event, (target) => source.onDrop(items, target), () => {
      if (event.button === 0 && !hasModifier(event)) selection.value = onlyRow(row.path);
    });
  }

  function onListDown(event: MouseEvent, list: HTMLElement): void {
    if (!hasModifier(event)) selection.value = emptySelection();
    startMarquee(list, event, selection.value.selected, (selected, rect) => {
      selection.value = { selected, anchor: selection.value.anchor };
      marqueeRect.value = rect;
    });
  }

  const clearSelection = () => (selection.value = emptySelection());

  return {
    filterOpen,
    filterText,
    selection,
    marqueeRect,
    visibleEntries,
    optionalColumns,
    subjectsFor,
    onRowDown,
    onListDown,
    clearSelection,
  };
}

export type FileListView<E extends FileRow> = ReturnType<typeof useFileListView<E>>;
