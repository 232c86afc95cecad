// SSH panes whose connection is being re-established.

import { reactive } from "vue";
import { onPaneDisposed } from "../paneDisposers";

const reconnecting = reactive(new Set<number>());

onPaneDisposed((pane) => reconnecting.delete(pane));

export function markReconnecting(paneId: number): void {
  reconnecting.add(paneId);
}

export function clearReconnecting(paneId: number): void {
  reconnecting.delete(paneId);
}

export function isReconnecting(paneId: number): boolean {
  return reconnecting.has(paneId);
}
