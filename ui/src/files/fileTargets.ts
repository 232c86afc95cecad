// The terminal panes of a panel's workspace tab that a browser can type into,
// and which of them it uses when the user does not choose.

import { paneSummaries, type PaneSummary } from "../stores/tabs/paneQueries";

export type FileTarget = PaneSummary;

export function fileTargetsOf(slotId: number | null): FileTarget[] {
  return slotId === null ? [] : paneSummaries(slotId);
}

/** The pane the panel was opened for while it is there, else the focused one, else the first. */
export function chooseDefaultTarget(targets: FileTarget[], seedTargetTabId: number | null): number | null {
  if (seedTargetTabId !== null && targets.some((t) => t.id === seedTargetTabId)) return seedTargetTabId;
  return (targets.find((t) => t.focused) ?? targets[0])?.id ?? null;
}
