// Where the page starts its sync engine at start-up; the page does not wait for it.

import { computed } from "vue";
import { syncEngine } from "../sync/syncEngine";

export function startSyncEngine(): void {
  void syncEngine.initSync();
}

/** Raised whenever a sync cycle changed local rows; the host and key lists reload on it. */
export const appliedGeneration = computed(() => syncEngine.status.appliedGeneration);
