// The remote file list of one SFTP consumer, put together from its parts:
// the session's state, the folder shown with its history, the changes made
// in it, and the transfers chosen in dialogs or dropped on it. The view
// draws the state; the transfers go through the window's transfer list.

import { newSftpBrowserState } from "./sftpBrowserModel";
import { sftpChosenTransfers } from "./sftpChosenTransfers";
import { sftpDrops } from "./sftpDrops";
import { sftpListing } from "./sftpListing";
import { sftpRemoteChanges } from "./sftpRemoteChanges";
import { sftpSession } from "./sftpSession";
import { sftpTransfers } from "./sftpTransfers";

/**
 * The browser of the consumer `consumerId` names (it may change while the
 * browser lives); `paneId` is the panel pane its transfer notifications point to;
 * `connectFailed` tells that the consumer's connection failed, so "not connected"
 * will not end by itself.
 */
export function createSftpBrowser(
  consumerId: () => number,
  paneId: () => number | null,
  connectFailed: () => boolean = () => false,
) {
  const state = newSftpBrowserState();
  const session = sftpSession(state, consumerId, connectFailed);
  const listing = sftpListing(state, consumerId, session);
  const transfers = sftpTransfers(consumerId, paneId, listing.refresh);

  /** SFTP came or went on the consumer's connection; once back, the shown folder (or the start folder) is listed. */
  function onAvailability(available: boolean, reason: string | null = null): void {
    session.noteAvailability(available, reason);
    if (!available) return;
    if (state.cwd) void listing.refresh();
    else void listing.open();
  }

  return {
    state,
    ...listing,
    onAvailability,
    onConnectFailed: session.connectionLost,
    ...sftpRemoteChanges(state, consumerId, listing.refresh, transfers),
    ...sftpChosenTransfers(state, transfers),
    ...sftpDrops(state, consumerId, listing.refresh, transfers),
  };
}

export type SftpBrowser = ReturnType<typeof createSftpBrowser>;
