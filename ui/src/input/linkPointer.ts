// Links under the pointer: the hover cursor over the canvas, and a click with
// the link modifier (Meta on a Mac, Ctrl elsewhere) opening the link. Every
// press first focuses the capture area and the pane under the pointer.

import type { InputSurface, InputTabs, LinkService } from "./inputSurface";
import type { CellHit, PointerGeometry } from "./pointerGeometry";

interface HoverCell {
  pane: number;
  col: number;
  row: number;
}

export interface LinkPointerDeps {
  surface(): InputSurface | null;
  links(): LinkService | null;
  geometry: PointerGeometry;
  tabs: InputTabs;
  mac: boolean;
  focusTerminalInput(): void;
  /** No hover while a selection is dragged. */
  selecting(): boolean;
}

export function createLinkPointer(deps: LinkPointerDeps) {
  const { geometry, tabs } = deps;
  let hover: HoverCell | null = null;

  /** Focuses the pane under the pointer and opens a link under a modified click; true when a link opened. */
  function focusAndOpenLink(e: MouseEvent, hit: CellHit | null): boolean {
    deps.focusTerminalInput();
    if (hit && hit.pane.id !== tabs.focusedTerminalId()) tabs.focusPane(hit.pane.id);
    const linkModifier = deps.mac ? e.metaKey : e.ctrlKey;
    if (!hit || !linkModifier || !geometry.onCanvas(e)) return false;
    const link = deps.links()?.linkAt(hit.frame, hit.col, hit.row);
    if (!link) return false;
    deps.links()!.openLink(link.url, link.source, hit.pane.id);
    e.preventDefault();
    return true;
  }

  function setCursor(): void {
    const canvas = deps.surface()?.canvas();
    const links = deps.links();
    if (canvas && links) canvas.style.cursor = links.linkCursor();
    deps.surface()?.scheduleDraw();
  }

  function onHostLeave(): void {
    hover = null;
    if (deps.links()?.clearLinkHover()) setCursor();
  }

  function onHostHover(e: MouseEvent): void {
    if (tabs.homeActive()) return;
    const hit = deps.selecting() || !geometry.onCanvas(e) ? null : geometry.cellUnderPointer(e);
    if (!hit) {
      onHostLeave();
      return;
    }
    if (hover && hover.pane === hit.pane.id && hover.col === hit.col && hover.row === hit.row) return;
    hover = { pane: hit.pane.id, col: hit.col, row: hit.row };
    if (deps.links()?.updateLinkHover(hit.frame, hit.col, hit.row)) setCursor();
  }

  /** The link under the pointer, looked for only over the canvas itself. */
  function linkUnderPointer(e: MouseEvent): string | null {
    const hit = geometry.onCanvas(e) ? geometry.cellUnderPointer(e) : null;
    return (hit && deps.links()?.linkAt(hit.frame, hit.col, hit.row)?.url) ?? null;
  }

  return { focusAndOpenLink, onHostHover, onHostLeave, linkUnderPointer };
}
