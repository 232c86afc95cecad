// A workspace tab's title follows its focused pane: the title the program in
// it set, else the tab's own name, else the pane's origin title.

import { findLeaf, isPanelLeaf } from "../../layout/tree";
import { getWorkspace } from "../../layout/workspaceRegistry";
import { latestFrame } from "./paneFrames";
import { workspaceEntry } from "./tabList";

export function refreshTabTitle(tabId: number): void {
  const entry = workspaceEntry(tabId);
  const ws = getWorkspace(tabId);
  const leaf = ws && findLeaf(ws.root, ws.focusedTabId);
  if (!entry || !leaf) return;
  const title = isPanelLeaf(leaf)
    ? leaf.origin.title
    : latestFrame(leaf.tabId)?.title || entry.name || leaf.origin.title;
  if (title && title !== entry.title) entry.title = title;
}
