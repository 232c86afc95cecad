// An unsent commit message and the history's open state per git panel pane,
// kept across tab switches and re-layouts.

import { reactive } from "vue";

export interface GitPanelState {
  commitDraft: string;
  logExpanded: boolean;
}

const memory = new Map<string, GitPanelState>();

export function gitPanelState(paneId: number | null): GitPanelState {
  const key = `pane:${paneId ?? "_"}`;
  let state = memory.get(key);
  if (!state) {
    state = reactive({ commitDraft: "", logExpanded: false });
    memory.set(key, state);
  }
  return state;
}
