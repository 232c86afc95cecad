// The window's one pending context menu. Any part of the page opens a menu by
// putting entries here; the FloatingMenu shows whatever the store holds.

import { shallowRef, type Component } from "vue";

export interface MenuItem {
  text: string;
  icon?: Component;
  disabled?: boolean;
  danger?: boolean;
  action?: () => void;
  /** One level is shown. */
  submenu?: MenuEntry[];
  onHover?: () => void;
  onLeave?: () => void;
}

/** null is a separator. */
export type MenuEntry = MenuItem | null;

export interface PendingMenu {
  /** Window client coordinates. */
  x: number;
  y: number;
  items: MenuEntry[];
}

export const contextMenu = shallowRef<PendingMenu | null>(null);

const lastPointer = { x: 0, y: 0 };

/** Replaces any menu that is shown. */
export function openContextMenu(x: number, y: number, items: MenuEntry[]): void {
  contextMenu.value = { x, y, items };
}

export function closeContextMenu(): void {
  contextMenu.value = null;
}

export interface PointerMenuEntry {
  text: string;
  icon?: Component;
  action?: () => void;
  enabled?: boolean;
  danger?: boolean;
}

/** Opens at the last pointer press or context-menu click; these entries have no submenus. */
export function openMenuAtPointer(entries: (PointerMenuEntry | null)[]): void {
  const items = entries.map((e): MenuEntry => {
    if (!e) return null;
    const item: MenuItem = { text: e.text, disabled: e.enabled === false };
    if (e.icon) item.icon = e.icon;
    if (e.action) item.action = e.action;
    if (e.danger) item.danger = e.danger;
    return item;
  });
  openContextMenu(lastPointer.x, lastPointer.y, items);
}

/** Records where the pointer last pressed, before any handler of the page runs. */
export function trackPointer(target: Window = window): () => void {
  const remember = (e: MouseEvent) => {
    lastPointer.x = e.clientX;
    lastPointer.y = e.clientY;
  };
  target.addEventListener("pointerdown", remember, true);
  target.addEventListener("contextmenu", remember, true);
  return () => {
    target.removeEventListener("pointerdown", remember, true);
    target.removeEventListener("contextmenu", remember, true);
  };
}
