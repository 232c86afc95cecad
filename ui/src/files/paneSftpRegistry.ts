// The SFTP consumer each files panel pane holds in the backend. A per-pane
// generation makes the last acquire or release of a pane win: a consumer
// that arrives for a superseded request is handed back at once, so a pane
// never holds two.

import * as backend from "../backend/commandClient";
import type { SshConnectConfig } from "../backend/wireTypes";
import type { HostRecord } from "../data/addressBookRecords";
import { getHost } from "../data/addressBookStore";
import { onPaneDisposed } from "../stores/paneDisposers";

export interface PaneConsumer {
  hostId: number;
  consumerId: number;
  label: string;
}

export const SFTP_ACQUIRE_SUPERSEDED = "SFTP acquire superseded";
export const HOST_NOT_FOUND = "Host not found";

type ConnectConfigBuilder = (host: HostRecord) => Promise<SshConnectConfig>;

const consumers = new Map<number, PaneConsumer>();
const generations = new Map<number, number>();
let connectConfigFor: ConnectConfigBuilder | null = null;

/** The SSH connect flow supplies how a host's connection settings are built (auth may ask the user). */
export function setSftpConnectConfigBuilder(builder: ConnectConfigBuilder | null): void {
  connectConfigFor = builder;
}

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
  if (held) {
    consumers.delete(paneId);
    giveBack(held.consumerId);
  }
  const host = await getHost(hostId);
  if (!host) throw HOST_NOT_FOUND;
  if (!connectConfigFor) throw "Remote file browsing is not available yet";
  const consumerId = await backend.sftpAcquire(await connectConfigFor(host));
  if (generations.get(paneId) !== generation) {
    giveBack(consumerId);
    throw SFTP_ACQUIRE_SUPERSEDED;
  }
  consumers.set(paneId, { hostId, consumerId, label: host.label });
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

export function consumerHostLabel(consumerId: number): string | null {
  for (const consumer of consumers.values()) if (consumer.consumerId === consumerId) return consumer.label;
  return null;
}

onPaneDisposed((paneId) => {
  releasePaneSftp(paneId);
  generations.delete(paneId);
});
