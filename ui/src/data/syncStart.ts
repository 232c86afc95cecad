// Where the page starts its sync engine at start-up. No engine is built
// yet, so there is nothing to start; the engine takes over this function.

import { ref } from "vue";

export function startSyncEngine(): void {}

/** Raised whenever a sync cycle changed local rows; the host and key lists reload on it. */
export const appliedGeneration = ref(0);
