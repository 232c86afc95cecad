// The sync cycle's steps as performance marks, so that a profile of the page
// (and the sync bench, which names the last mark before each long task)
// can place where the time went.

export function markSyncStep(step: string): void {
  performance.mark(`tolmo:sync-${step}`);
}
