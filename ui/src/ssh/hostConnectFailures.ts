// How many connects of each host have failed in this window's sight, counted
// from the SSH events (a refused host key, a failed first connect). A files
// panel's SFTP consumer rides on its host's pooled connection: a failure
// counted after the consumer was asked for means that connection is gone,
// and the consumer will never open by itself.

import { reactive } from "vue";

const failures = reactive(new Map<number, number>());

export function noteHostConnectFailed(hostId: number): void {
  failures.set(hostId, hostConnectFailures(hostId) + 1);
}

export function hostConnectFailures(hostId: number): number {
  return failures.get(hostId) ?? 0;
}
