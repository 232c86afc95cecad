// What the input controller lays over a pane's drawing: its selection and,
// while an input method composes, the composition text. The controller
// registers both; until then panes draw with neither.

import type { RenderFrame } from "../backend/wireTypes";
import type { AbsoluteSelection } from "./paneGeometry";

export interface PaneInputs {
  selectionOf(paneId: number): AbsoluteSelection | null;
  /** The frame with the composition laid over the cursor, for the focused pane. */
  withPreedit(frame: RenderFrame): RenderFrame;
}

const none: PaneInputs = { selectionOf: () => null, withPreedit: (frame) => frame };
let current: PaneInputs = none;

export function paneInputs(): PaneInputs {
  return current;
}

export function setPaneInputs(inputs: PaneInputs | null): void {
  current = inputs ?? none;
}
