// Widths of the optional file list columns, shared by every file list of the
// window and kept in Web Storage between runs.

import { reactive } from "vue";

export type FileColumn = "size" | "changed" | "created";
export type FileColumnWidths = Record<FileColumn, number>;

export const FILE_COLUMNS_KEY = "tolmo.fileColumns";
export const MIN_COLUMN_WIDTH = 48;
export const MAX_COLUMN_WIDTH = 400;
const DEFAULT_WIDTHS: FileColumnWidths = { size: 64, changed: 88, created: 88 };

function clampWidth(width: number): number {
  return Math.min(MAX_COLUMN_WIDTH, Math.max(MIN_COLUMN_WIDTH, width));
}

/** Reads the stored widths; a missing, zero or non-numeric value takes its default. */
export function loadColumnWidths(storage: Storage = localStorage): FileColumnWidths {
  let stored: Record<string, unknown> = {};
  try {
    const parsed = JSON.parse(storage.getItem(FILE_COLUMNS_KEY) ?? "{}");
    if (parsed && typeof parsed === "object") stored = parsed;
  } catch {
    // unreadable JSON: the defaults stand
  }
  const widths = { ...DEFAULT_WIDTHS };
  for (const column of Object.keys(widths) as FileColumn[]) {
    const value = Number(stored[column]);
    widths[column] = clampWidth(value === 0 || Number.isNaN(value) ? DEFAULT_WIDTHS[column] : value);
  }
  return widths;
}

export const fileColumnWidths: FileColumnWidths = reactive(loadColumnWidths());

export function saveColumnWidths(storage: Storage = localStorage): void {
  const { size, changed, created } = fileColumnWidths;
  storage.setItem(FILE_COLUMNS_KEY, JSON.stringify({ size, changed, created }));
}

/**
 * Starts dragging a column's grip. The grip sits on the column's left edge,
 * so moving left widens the column.
 */
export function startColumnResize(column: FileColumn, event: MouseEvent): void {
  event.preventDefault();
  const startX = event.clientX;
  const startWidth = fileColumnWidths[column];
  const body = document.body.style;
  const saved = { cursor: body.cursor, userSelect: body.userSelect };
  body.cursor = "col-resize";
  body.userSelect = "none";

  const onMove = (e: MouseEvent) => {
    fileColumnWidths[column] = clampWidth(startWidth - (e.clientX - startX));
  };
  const onUp = () => {
    window.removeEventListener("mousemove", onMove);
    window.removeEventListener("mouseup", onUp);
    body.cursor = saved.cursor;
    body.userSelect = saved.userSelect;
    saveColumnWidths();
  };
  window.addEventListener("mousemove", onMove);
  window.addEventListener("mouseup", onUp);
}
