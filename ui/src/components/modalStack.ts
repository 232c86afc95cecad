// The modal dialogs open in this window, topmost last. While any is open the
// keyboard is the dialogs': the window routes no key to a terminal.

import { computed, shallowReactive } from "vue";

export interface OpenModal {
  panel(): HTMLElement | null;
}

const open = shallowReactive<OpenModal[]>([]);
const whenAllClosed = new Set<() => void>();

export const anyModalOpen = computed(() => open.length > 0);

export function isTopModal(modal: OpenModal): boolean {
  return open[open.length - 1] === modal;
}

export function enterModal(modal: OpenModal): void {
  open.push(modal);
}

export function leaveModal(modal: OpenModal): void {
  const at = open.indexOf(modal);
  if (at < 0) return;
  open.splice(at, 1);
  if (open.length === 0) for (const run of [...whenAllClosed]) run();
}

/** Runs after the last open dialog has closed; returns the remover. */
export function onAllModalsClosed(run: () => void): () => void {
  whenAllClosed.add(run);
  return () => whenAllClosed.delete(run);
}
