// Page-wide id counters. Node ids name splits and leaves; synthetic ids are
// negative and name workspace tabs and panel panes, which the backend never sees.

let nodeCounter = 0;
let syntheticCounter = 0;

export function newNodeId(): string {
  nodeCounter += 1;
  return `n${nodeCounter}`;
}

function nextSyntheticId(): number {
  syntheticCounter -= 1;
  return syntheticCounter;
}

export const newTabId = nextSyntheticId;
export const newPanelPaneId = nextSyntheticId;

export function isSyntheticId(id: number): boolean {
  return id < 0;
}

/** The Home tab's id. */
export const HOME_TAB_ID = 0;
