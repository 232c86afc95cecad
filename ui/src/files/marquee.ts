// Rubber-band selection over a file list's empty area. Positions are kept in
// the list's content space so that the band follows rows while the list
// scrolls under a pointer held past its edge.

export interface MarqueeRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

const MARQUEE_THRESHOLD_SQ = 16;
const EDGE_SCROLL_FACTOR = 3;

function overlaps(a: DOMRect, left: number, top: number, right: number, bottom: number): boolean {
  return a.left < right && a.right > left && a.top < bottom && a.bottom > top;
}

export function startMarquee(
  list: HTMLElement,
  down: MouseEvent,
  base: Set<string>,
  onUpdate: (selected: Set<string>, rect: MarqueeRect | null) => void,
): void {
  if (down.button !== 0) return;
  const contentPoint = (e: MouseEvent) => {
    const box = list.getBoundingClientRect();
    return { x: e.clientX - box.left + list.scrollLeft, y: e.clientY - box.top + list.scrollTop };
  };
  const start = contentPoint(down);
  let current = new Set(base);
  let active = false;

  const onMove = (e: MouseEvent) => {
    const box = list.getBoundingClientRect();
    if (e.clientY < box.top) list.scrollTop -= (box.top - e.clientY) / EDGE_SCROLL_FACTOR;
    else if (e.clientY > box.bottom) list.scrollTop += (e.clientY - box.bottom) / EDGE_SCROLL_FACTOR;
    const point = contentPoint(e);
    const dx = point.x - start.x;
    const dy = point.y - start.y;
    if (!active) {
      if (dx * dx + dy * dy < MARQUEE_THRESHOLD_SQ) return;
      active = true;
      document.body.style.userSelect = "none";
    }
    const rect = { x: Math.min(start.x, point.x), y: Math.min(start.y, point.y), w: Math.abs(dx), h: Math.abs(dy) };
    const left = rect.x - list.scrollLeft + box.left;
    const top = rect.y - list.scrollTop + box.top;
    const next = new Set(base);
    for (const el of list.querySelectorAll("[data-marquee-path]")) {
      if (overlaps(el.getBoundingClientRect(), left, top, left + rect.w, top + rect.h)) {
        next.add(el.getAttribute("data-marquee-path")!);
      }
    }
    current = next;
    onUpdate(current, rect);
  };
  const onUp = () => {
    window.removeEventListener("mousemove", onMove);
    window.removeEventListener("mouseup", onUp);
    if (!active) return;
    document.body.style.userSelect = "";
    onUpdate(current, null);
  };
  window.addEventListener("mousemove", onMove);
  window.addEventListener("mouseup", onUp);
}
