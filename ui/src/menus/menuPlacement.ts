// Where menu panels go so they stay inside the window.

export const MENU_MARGIN = 8;
/** Also the width assumed for a panel not yet measured. */
export const SUBMENU_WIDTH = 180;

export interface Size {
  width: number;
  height: number;
}

export function clampMenu(x: number, y: number, panel: Size, win: Size): { x: number; y: number } {
  return {
    x: Math.max(MENU_MARGIN, Math.min(x, win.width - panel.width - MENU_MARGIN)),
    y: Math.max(MENU_MARGIN, Math.min(y, win.height - panel.height - MENU_MARGIN)),
  };
}

export interface SubmenuPlace {
  x: number;
  y: number;
  /** Opens to the left of its entry. */
  flip: boolean;
}

export function placeSubmenu(entry: Pick<DOMRect, "left" | "right" | "top">, winWidth: number): SubmenuPlace {
  const flip = entry.right + SUBMENU_WIDTH + MENU_MARGIN > winWidth;
  return { x: flip ? entry.left - SUBMENU_WIDTH + 2 : entry.right - 2, y: entry.top, flip };
}

/** Once the submenu's height is known, it moves up to fit above the window's bottom. */
export function fitSubmenuHeight(place: SubmenuPlace, height: number, winHeight: number): SubmenuPlace {
  if (place.y + height + MENU_MARGIN <= winHeight) return place;
  return { ...place, y: Math.max(MENU_MARGIN, winHeight - height - MENU_MARGIN) };
}
