// Where the page starts its sync engine at start-up. No engine is built
// yet, so there is nothing to start; the engine takes over this function.

export function startSyncEngine(): void {}
