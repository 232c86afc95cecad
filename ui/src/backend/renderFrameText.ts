// A render frame read from its JSON text. Nearly all of a frame's text is its
// cells, and a frame that the next one replaces before the page draws is never
// drawn, so the small fields are read at once and the cells only when someone
// first reads them. The links are parsed only when they differ from the last
// frame's: a screen of long links redrawn for one changed cell would otherwise
// cost a parse of every link with every frame. Text not in the backend's form
// is parsed whole.

import type { RenderCell, RenderFrame } from "./wireTypes";

/** The frame's head as the backend writes it: numbers only, up to the opening of the cells. */
const HEAD = /^\{"tab_id":\d+,"cols":\d+,"rows":\d+,"default_fg":\d+,"default_bg":\d+,"cells":\[/;
/**
 * The end of the cells and the key that follows them. Inside a JSON string a
 * quote is always escaped, so this cannot be part of a cell's text.
 */
const CELLS_END = '],"cursor":';
/**
 * The key that opens the links, which the spans follow to the frame's end.
 * Outside strings only; a split inside a nested value leaves the part before
 * it unbalanced, so its parse fails and the text is parsed whole.
 */
const LINKS_KEY = ',"links":';

/** The text of the last frame's links and what it parsed to. */
let lastLinks: { text: string; value: Partial<RenderFrame> } | null = null;

/** What was parsed: a frame at its intake, or the cells it deferred. */
export type ParsedPart = "frame" | "cells";
type ParseObserver = (part: ParsedPart, ms: number) => void;
let parseObserver: ParseObserver | null = null;

/** Told how long each parse took (the page's stage clock). */
export function observeFrameParse(observer: ParseObserver | null): void {
  parseObserver = observer;
}

function timed<T>(part: ParsedPart, parse: () => T): T {
  if (!parseObserver) return parse();
  const started = performance.now();
  const value = parse();
  parseObserver(part, performance.now() - started);
  return value;
}

export function frameFromText(text: string): RenderFrame {
  return timed("frame", () => readFrame(text));
}

function readFrame(text: string): RenderFrame {
  const head = HEAD.exec(text);
  if (!head) return JSON.parse(text) as RenderFrame;
  const open = head[0].length - 1;
  const close = text.indexOf(CELLS_END, open);
  // Cells are flat objects: a bracket among them (a nested array, or one in a
  // cell's text) means the first CELLS_END might not be theirs.
  const bracket = text.indexOf("[", open + 1);
  if (close < 0 || (bracket >= 0 && bracket < close)) return JSON.parse(text) as RenderFrame;
  const links = text.indexOf(LINKS_KEY, close);
  if (links < 0) return JSON.parse(text) as RenderFrame;
  let frame: RenderFrame;
  try {
    frame = JSON.parse(text.slice(0, open + 1) + text.slice(close, links) + "}") as RenderFrame;
    Object.assign(frame, linksOf(text.slice(links + 1)));
  } catch {
    return JSON.parse(text) as RenderFrame;
  }
  deferCells(frame, text, open, close + 1);
  return frame;
}

/** The members from the links on, parsed only when their text is not the last frame's. */
function linksOf(text: string): Partial<RenderFrame> {
  if (lastLinks?.text !== text) lastLinks = { text, value: JSON.parse("{" + text) as Partial<RenderFrame> };
  return lastLinks.value;
}

/** Reads a frame's cells now if they are still text, so a later reader finds them read. */
export function readCells(frame: RenderFrame): void {
  void frame.cells;
}

/** Makes `cells` a property that parses text[from, to) when first read and keeps the result. */
function deferCells(frame: RenderFrame, text: string, from: number, to: number): void {
  const keep = (cells: RenderCell[]) =>
    Object.defineProperty(frame, "cells", { value: cells, writable: true, enumerable: true, configurable: true });
  Object.defineProperty(frame, "cells", {
    enumerable: true,
    configurable: true,
    get(): RenderCell[] {
      const cells = timed("cells", () => parseCells(text, from, to));
      keep(cells);
      return cells;
    },
    set(cells: RenderCell[]) {
      keep(cells);
    },
  });
}

function parseCells(text: string, from: number, to: number): RenderCell[] {
  try {
    return JSON.parse(text.slice(from, to)) as RenderCell[];
  } catch {
    // Not the cells after all: what a parse of the whole text gives (or its error).
    return (JSON.parse(text) as RenderFrame).cells;
  }
}
