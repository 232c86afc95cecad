// A viewport selection as at most three rectangles of whole cells: the rest of
// the first row, the full rows between, and the start of the last row.

import type { ViewportSelection } from "./renderer";

export interface CellBand {
  col: number;
  row: number;
  cols: number;
  rows: number;
}

export function selectionBands(sel: ViewportSelection, cols: number, rows: number): CellBand[] {
  const { start, end } = sel;
  if (start.row >= rows || cols <= 0) return [];
  const last = Math.min(end.row, rows - 1);
  const lastCol = end.row === last ? Math.min(end.col, cols - 1) : cols - 1;
  if (start.row === last) {
    return lastCol >= start.col ? [{ col: start.col, row: last, cols: lastCol - start.col + 1, rows: 1 }] : [];
  }
  const bands: CellBand[] = [];
  if (start.col < cols) bands.push({ col: start.col, row: start.row, cols: cols - start.col, rows: 1 });
  if (last - start.row > 1) bands.push({ col: 0, row: start.row + 1, cols, rows: last - start.row - 1 });
  if (lastCol >= 0) bands.push({ col: 0, row: last, cols: lastCol + 1, rows: 1 });
  return bands;
}
