// The pane buttons' actions that need the backend's size for a new terminal.

import * as backend from "../../backend/commandClient";
import { terminalHost } from "../../app/terminalHost";
import { openTerminalTab } from "../../stores/tabs/openTabs";
import { mergeTabInto } from "../../stores/tabs/paneMoves";
import { tabOfPane } from "../../stores/tabs/paneQueries";

/** A new terminal in the pane's working directory, to the right of the pane. */
export async function splitActiveBeside(paneId: number): Promise<void> {
  const target = tabOfPane(paneId);
  if (target === null) return;
  const cwd = (await backend.terminalCwd(paneId).catch(() => null)) ?? undefined;
  const host = terminalHost();
  const { cols, rows } = host.hostGridSize();
  const cell = host.cellMetrics();
  try {
    const created = await openTerminalTab(
      cols, rows, Math.round(cell.cellWidthPx * cell.dpr), Math.round(cell.cellHeightPx * cell.dpr), cwd,
    );
    mergeTabInto(created, target, paneId, "h", false);
  } catch (err) {
    console.error("split pane failed:", err);
  }
}
