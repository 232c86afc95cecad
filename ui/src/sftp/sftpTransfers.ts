// Copies between a browser's consumer and the local disk or another
// consumer. Each shows in the window's transfer list under the browser's
// location, and a failure marks its entry there.

import * as backend from "../backend/commandClient";
import type { SftpEntry } from "../backend/wireTypes";
import type { FileDragItem } from "../files/fileDrag";
import { joinPath, lastComponent } from "../files/localPaths";
import { failTransfer, startTransfer, type TransferDir } from "../files/transfers";
import { sftpErrorText } from "./sftpFailure";
import { locationKey } from "./sftpListing";

/** `paneId` is the panel pane the transfer notifications point to; `refresh` lists the shown folder again. */
export function sftpTransfers(consumerId: () => number, paneId: () => number | null, refresh: () => Promise<unknown>) {
  const begin = (name: string, dir: TransferDir, total: number | null = null, consumers = [consumerId()]) =>
    startTransfer({ key: locationKey(consumerId()), tabId: paneId(), consumers, name, dir, total });
  const failed = (transfer: number) => (err: unknown) => failTransfer(transfer, sftpErrorText(err));

  function download(entry: SftpEntry, local: string): Promise<void> {
    const id = consumerId();
    const transfer = begin(entry.name, "down", entry.size || null);
    return backend.sftpDownload(id, entry.path, local, transfer).catch(failed(transfer));
  }

  function upload(local: string, targetFolder: string): Promise<void> {
    const id = consumerId();
    const name = lastComponent(local);
    const transfer = begin(name, "up");
    return backend.sftpUpload(id, local, joinPath(targetFolder, name), transfer).then(
      () => refresh().then(() => undefined),
      failed(transfer),
    );
  }

  /** Copies another consumer's entry here. */
  function relay(item: FileDragItem, targetFolder: string): Promise<void> {
    const id = consumerId();
    // A remote entry always names its consumer; without one the backend refuses the copy.
    const source = item.srcTabId ?? -1;
    const transfer = begin(item.name, "down", null, [source, id]);
    return backend.sftpRelay(source, item.path, id, joinPath(targetFolder, item.name), transfer).then(
      () => refresh().then(() => undefined),
      failed(transfer),
    );
  }

  const copyIn = (item: FileDragItem, target: string) =>
    item.source === "local" ? upload(item.path, target) : relay(item, target);

  return { begin, download, upload, copyIn };
}

export type SftpTransfers = ReturnType<typeof sftpTransfers>;
