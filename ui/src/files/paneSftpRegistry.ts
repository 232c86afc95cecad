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

export interface PaneConsumer {
  hostId: number;
  consumerId: number;
  label: string;
  /** The host's failed connects counted when this consumer was asked for. */
  failuresBefore: number;
}

export const SFTP_ACQUIRE_SUPERSEDED = "SFTP acquire superseded";
export const HOST_NOT_FOUND = "Host not found";

const consumers = new Map<number, PaneConsumer>();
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
  const held = consumers.get(paneId);
  if (held?.hostId === hostId) return held.consumerId;
  const generation = nextGeneration(paneId);
  const failuresBefore = hostConnectFailures(hostId);
  if (held) {
    consumers.delete(paneId);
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
  consumers.set(paneId, { hostId, consumerId, label: host.label, failuresBefore });
  return consumerId;
}

export function releasePaneSftp(paneId: number): void {
  nextGeneration(paneId);
  const held = consumers.get(paneId);
  if (!held) return;
  consumers.delete(paneId);
  giveBack(held.consumerId);
}

export function paneSftpHostId(paneId: number): number | null {
  return consumers.get(paneId)?.hostId ?? null;
}

/** Whether the pane's consumer waits on a connection that failed after it was asked for. */
export function paneSftpConnectFailed(paneId: number): boolean {
  const held = consumers.get(paneId);
  return held !== undefined && hostConnectFailures(held.hostId) > held.failuresBefore;
}

export function consumerHostLabel(consumerId: number): string | null {
  for (const consumer of consumers.values()) if (consumer.consumerId === consumerId) return consumer.label;
  return null;
}

onPaneDisposed((paneId) => {
  releasePaneSftp(paneId);
  generations.delete(paneId);
});
