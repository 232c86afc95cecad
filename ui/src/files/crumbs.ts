// Fitting a long path into the crumb bar: the first crumb, an ellipsis, and
// as many of the deepest crumbs as fit.

export interface Crumb {
  label: string;
  path: string;
}

export type CrumbItem = { kind: "crumb"; crumb: Crumb } | { kind: "ellipsis"; hidden: Crumb[] };

export const DEFAULT_CRUMB_FONT = "12px sans-serif";
const MAX_CRUMB_WIDTH = 140;
const CRUMB_PADDING = 8;
const GAP = 15;
const BAR_PADDING = 6;
const FALLBACK_CHAR_WIDTH = 7;

let measureContext: CanvasRenderingContext2D | null | undefined;

function textWidth(text: string, font: string): number {
  if (measureContext === undefined) {
    try {
      measureContext = document.createElement("canvas").getContext("2d");
    } catch {
      measureContext = null;
    }
  }
  if (!measureContext) return text.length * FALLBACK_CHAR_WIDTH;
  measureContext.font = font;
  return measureContext.measureText(text).width;
}

function crumbWidth(crumb: Crumb, font: string): number {
  return Math.min(textWidth(crumb.label, font) + CRUMB_PADDING, MAX_CRUMB_WIDTH);
}

const shown = (crumbs: Crumb[]): CrumbItem[] => crumbs.map((crumb) => ({ kind: "crumb", crumb }));

export function collapseCrumbs(crumbs: Crumb[], width: number, font: string): CrumbItem[] {
  if (crumbs.length <= 2 || width <= 0) return shown(crumbs);
  const widths = crumbs.map((c) => crumbWidth(c, font));
  const full = widths.reduce((sum, w) => sum + w, 0) + GAP * (crumbs.length - 1) + BAR_PADDING;
  if (full <= width) return shown(crumbs);

  const first = widths[0] + GAP + textWidth("…", font) + CRUMB_PADDING;
  let tail = widths[widths.length - 1] + GAP;
  let count = 1;
  while (count < crumbs.length - 2) {
    const next = widths[widths.length - 1 - count] + GAP;
    if (first + tail + next + BAR_PADDING > width) break;
    tail += next;
    count++;
  }
  const kept = crumbs.length - count;
  return [
    { kind: "crumb", crumb: crumbs[0] },
    { kind: "ellipsis", hidden: crumbs.slice(1, kept) },
    ...shown(crumbs.slice(kept)),
  ];
}

/** The bar's font from its computed style, as the canvas understands it. */
export function crumbBarFont(style: CSSStyleDeclaration | null): string {
  if (!style) return DEFAULT_CRUMB_FONT;
  if (style.font) return style.font;
  const joined = [style.fontWeight, style.fontSize, style.fontFamily].filter(Boolean).join(" ");
  return joined || DEFAULT_CRUMB_FONT;
}
