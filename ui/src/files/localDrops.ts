// Entries dropped on a local list: its own entries are moved into the
// folder they were dropped on, remote ones are downloaded there.

import * as backend from "../backend/commandClient";
import { errorText } from "../backend/errorMarkers";
import { entryNameProblem, intoItselfProblem } from "./entryNames";
import type { DropHandler, FileDragItem } from "./fileDrag";
import type { LocalListing } from "./localListing";
import { isWithin, joinPath, parentDir } from "./localPaths";
import { cleanTransferError, failTransfer, startTransfer } from "./transfers";

/** The item's name as a destination, or null after reporting why it cannot be one. */
function destinationName(listing: LocalListing, item: FileDragItem, folder: string): string | null {
  const problem = entryNameProblem(item.name) ?? (item.isDir && isWithin(folder, item.path) ? intoItselfProblem(item.name) : null);
  if (problem) listing.state.error = problem;
  return problem ? null : item.name;
}

/** Moves the items into `folder` one after another; the first failure stops the rest. */
export async function moveHere(listing: LocalListing, items: FileDragItem[], folder: string): Promise<void> {
  try {
    for (const item of items) {
      if (item.path === folder || parentDir(item.path) === folder) continue;
      const name = destinationName(listing, item, folder);
      if (name === null) return;
      await backend.localRename(item.path, joinPath(folder, name));
    }
  } catch (err) {
    listing.report(err);
  } finally {
    await listing.refresh();
  }
}

/** The drop handler of the list of pane `paneId`: remote entries are downloaded into the folder. */
export function downloadHere(listing: LocalListing, paneId: () => number | null): DropHandler {
  return (items, folder) => {
    for (const item of items) {
      if (item.source !== "sftp" || item.srcTabId === null) continue;
      const name = destinationName(listing, item, folder);
      if (name === null) continue;
      const consumer = item.srcTabId;
      const id = startTransfer({ key: "local", tabId: paneId(), consumers: [consumer], name, dir: "down" });
      backend
        .sftpDownload(consumer, item.path, joinPath(folder, name), id)
        .then(listing.refresh, (err) => failTransfer(id, cleanTransferError(errorText(err))));
    }
  };
}
