// What the input controller needs of the terminal surface, of link
// detection, of the window's tabs and of the backend; the surface and link
// detection are plugged in by the terminal display.

import type { SelectionRange } from "../backend/commandClient";
import type { MouseEventWire, RenderFrame, ScrollKindWire } from "../backend/wireTypes";

/** A terminal pane's rectangle in CSS pixels, relative to the canvas. */
export interface PaneBox {
  id: number;
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface InputSurface {
  canvas(): HTMLCanvasElement | null;
  captureArea(): HTMLTextAreaElement | null;
  /** In layout order. */
  terminalPanes(): readonly PaneBox[];
  /** CSS pixels between a pane's edge and its cell grid. */
  panePadding(): number;
  /** One cell in CSS pixels. */
  cellSize(): { width: number; height: number };
  scheduleDraw(): void;
}

export interface LinkHit {
  url: string;
  source: "osc8" | "regex";
}

export interface LinkService {
  linkAt(frame: RenderFrame, col: number, viewportRow: number): LinkHit | null;
  /** `paneId` is the pane the link was clicked in. */
  openLink(url: string, source: LinkHit["source"], paneId: number): void;
  /** True when the hovered link changed. */
  updateLinkHover(frame: RenderFrame, col: number, viewportRow: number): boolean;
  /** True when a link was hovered. */
  clearLinkHover(): boolean;
  /** The canvas's CSS cursor for the current hover. */
  linkCursor(): string;
  /** Keeps the link the terminal menu was opened on, for "Copy Link". */
  rememberContextLink(url: string | null): void;
  copyContextLink(): void;
}

export interface InputTabs {
  homeActive(): boolean;
  focusedTerminalId(): number | null;
  focusPane(paneId: number): void;
  latestFrame(paneId: number): RenderFrame | undefined;
}

export interface InputBackend {
  writeMouse(tabId: number, ev: MouseEventWire): Promise<void>;
  wheelScroll(tabId: number, rows: number, col: number, row: number): Promise<void>;
  scrollTab(tabId: number, kind: ScrollKindWire): Promise<void>;
  copySelectionText(tabId: number, range: SelectionRange): Promise<string>;
  writePaste(tabId: number, text: string): Promise<void>;
  writeInput(tabId: number, bytes: number[]): Promise<void>;
}
