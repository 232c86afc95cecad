// Per pane, the latest render frame the backend sent. Frames stay out of
// reactive state; `renderSeq` is the signal that the active tab must be drawn
// again.

import { ref } from "vue";
import type { RenderFrame } from "../../backend/wireTypes";
import { onPaneDisposed } from "../paneDisposers";

const latestFrames = new Map<number, RenderFrame>();
export const renderSeq = ref(0);

onPaneDisposed((pane) => latestFrames.delete(pane));

export function latestFrame(paneId: number): RenderFrame | undefined {
  return latestFrames.get(paneId);
}

export function rememberFrame(frame: RenderFrame): void {
  latestFrames.set(frame.tab_id, frame);
}

export function requestRedraw(): void {
  renderSeq.value += 1;
}
