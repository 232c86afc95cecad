// Which SFTP consumer each files panel pane holds, and on which host. The
// registry in files/ acquires and releases them; the tab store only asks
// which host a pane is browsing, so it reads this table without depending
// on the files panel.

export interface PaneConsumer {
  hostId: number;
  consumerId: number;
  label: string;
  /** The host's failed connects counted when this consumer was asked for. */
  failuresBefore: number;
}

const consumers = new Map<number, PaneConsumer>();

export function heldConsumer(paneId: number): PaneConsumer | undefined {
  return consumers.get(paneId);
}

export function holdConsumer(paneId: number, consumer: PaneConsumer): void {
  consumers.set(paneId, consumer);
}

export function dropConsumer(paneId: number): void {
  consumers.delete(paneId);
}

export function paneSftpHostId(paneId: number): number | null {
  return consumers.get(paneId)?.hostId ?? null;
}

export function consumerHostLabel(consumerId: number): string | null {
  for (const consumer of consumers.values()) if (consumer.consumerId === consumerId) return consumer.label;
  return null;
}
