// The SFTP consumer each files panel pane holds in the backend. A per-pane
// generation makes the last acquire or release of a pane win: a consumer
// that arrives for a superseded request is handed back at once, so a pane
// never holds two. A consumer whose host failed to connect after it was asked
// for is on a connection that is gone: the pane shows that instead of waiting.

import * as backend from "../backend/commandClient";
import { getHost } from "../data/addressBookStore";
import { buildConnectConfig } from "../ssh/connectHost";
import { hostConnectFailures } from "../ssh/hostConnectFailures";
import { onPaneDisposed } from "../stores/paneDisposers";
import { dropConsumer, heldConsumer, holdConsumer } from "../stores/paneSftpConsumers";

export const SFTP_ACQUIRE_SUPERSEDED = "SFTP acquire superseded";
export const HOST_NOT_FOUND = "Host not found";

const generations = new Map<number, number>();

function nextGeneration(paneId: number): number {
  const next = (generations.get(paneId) ?? 0) + 1;
  generations.set(paneId, next);
  return next;
}

function giveBack(consumerId: number): void {
  backend.sftpRelease(consumerId).catch(() => {});
}

export async function acquirePaneSftp(paneId: number, hostId: number): Promise<number> {
  const held = heldConsumer(paneId);
  if (held?.hostId === hostId) return held.consumerId;
  const generation = nextGeneration(paneId);
  const failuresBefore = hostConnectFailures(hostId);
  if (held) {
    dropConsumer(paneId);
    giveBack(held.consumerId);
  }
  const host = await getHost(hostId);
  if (!host) throw HOST_NOT_FOUND;
  // Building the settings may ask the user for a password or passphrase.
  const consumerId = await backend.sftpAcquire(await buildConnectConfig(host));
  if (generations.get(paneId) !== generation) {
    giveBack(consumerId);
    throw SFTP_ACQUIRE_SUPERSEDED;
  }
  holdConsumer(paneId, { hostId, consumerId, label: host.label, failuresBefore });
  return consumerId;
}

export function releasePaneSftp(paneId: number): void {
  nextGeneration(paneId);
  const held = heldConsumer(paneId);
  if (!held) return;
  dropConsumer(paneId);
  giveBack(held.consumerId);
}

/** Whether the pane's consumer waits on a connection that failed after it was asked for. */
export function paneSftpConnectFailed(paneId: number): boolean {
  const held = heldConsumer(paneId);
  return held !== undefined && hostConnectFailures(held.hostId) > held.failuresBefore;
}

onPaneDisposed((paneId) => {
  releasePaneSftp(paneId);
  generations.delete(paneId);
});
