// Where the page starts its sync engine at start-up; the page does not wait for it.

import { syncEngine } from "../sync/syncEngine";

export function startSyncEngine(): void {
  void syncEngine.initSync();
}
