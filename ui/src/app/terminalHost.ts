// What the page shell needs from the terminal surface that draws the panes.
// The surface registers itself when it attaches; until then new terminals get
// the backend's own start-up size and no drawing happens.

export interface GridSize {
  cols: number;
  rows: number;
}

export interface CellMetrics {
  cellWidthPx: number;
  cellHeightPx: number;
  dpr: number;
}

export interface TerminalHost {
  hostGridSize(): GridSize;
  cellMetrics(): CellMetrics;
  /** "v" for a pane taller than wide, else "h". */
  autoSplitDirection(paneId: number): "h" | "v";
  relayout(activeTabId: number): void;
  setBodyBackground(rgb: number): void;
  focusTerminalInput(): void;
}

const detached: TerminalHost = {
  hostGridSize: () => ({ cols: 100, rows: 30 }),
  cellMetrics: () => ({ cellWidthPx: 8, cellHeightPx: 16, dpr: window.devicePixelRatio || 1 }),
  autoSplitDirection: () => "h",
  relayout: () => {},
  setBodyBackground: () => {},
  focusTerminalInput: () => {},
};

let current: TerminalHost = detached;

export function terminalHost(): TerminalHost {
  return current;
}

/** The surface calls this when it attaches, and with null when it detaches. */
export function setTerminalHost(host: TerminalHost | null): void {
  current = host ?? detached;
}
