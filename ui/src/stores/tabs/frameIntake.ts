// A render frame from the backend: kept for the pane that shows its tab, and
// dropped when no pane of this window does.

import type { RenderFrame } from "../../backend/wireTypes";
import { workspaceOfPane } from "../../layout/workspaceRegistry";
import { rememberFrame, requestRedraw } from "./paneFrames";
import { activeId } from "./tabList";
import { refreshTabTitle } from "./tabTitle";

export function storeFrame(frame: RenderFrame): void {
  const tabId = workspaceOfPane(frame.tab_id);
  if (tabId === undefined) return;
  rememberFrame(frame);
  refreshTabTitle(tabId);
  if (tabId === activeId.value) requestRedraw();
}
