// Short-lived messages shown in the window's corner. Each leaves by its own
// timer or by the dismiss button; with toasts switched off they are dropped.

import { ref } from "vue";
import { uiPrefs } from "./uiPrefs";

export type ToastKind = "info" | "error";

export interface ToastInput {
  kind?: ToastKind;
  host: string;
  title: string;
  detail?: string;
}

export interface Toast extends ToastInput {
  id: number;
  kind: ToastKind;
}

export const toastQueue = ref<Toast[]>([]);
let lastId = 0;

export function showToast(toast: ToastInput, durationMs = 5000): void {
  if (!uiPrefs.toast_notifications) return;
  lastId += 1;
  const id = lastId;
  toastQueue.value = [...toastQueue.value, { kind: "info", ...toast, id } as Toast];
  setTimeout(() => dismissToast(id), durationMs);
}

export function dismissToast(id: number): void {
  toastQueue.value = toastQueue.value.filter((t) => t.id !== id);
}
