// Changes inside the remote folder: new folder, rename and delete. The
// folder is listed again afterwards; a failure shows in the error line, or
// on its transfer entry for a folder deleted as a transfer.

import * as backend from "../backend/commandClient";
import type { SftpEntry } from "../backend/wireTypes";
import { joinPath, parentDir } from "../files/localPaths";
import { failTransfer, newTransferId } from "../files/transfers";
import type { SftpBrowserState } from "./sftpBrowserModel";
import { sftpErrorText } from "./sftpFailure";
import type { SftpTransfers } from "./sftpTransfers";

export function sftpRemoteChanges(
  state: SftpBrowserState,
  consumerId: () => number,
  refresh: () => Promise<unknown>,
  transfers: SftpTransfers,
) {
  /** Runs a remote change, then lists the folder again; a failure goes to the error line. */
  async function change(run: () => Promise<unknown>): Promise<void> {
    try {
      await run();
    } catch (err) {
      state.error = sftpErrorText(err);
      return;
    }
    await refresh();
  }

  const mkdir = (name: string) => change(() => backend.sftpMkdir(consumerId(), joinPath(state.cwd, name)));
  const rename = (path: string, name: string) =>
    change(() => backend.sftpRename(consumerId(), path, joinPath(parentDir(path), name)));

  async function remove(subjects: SftpEntry[]): Promise<void> {
    const id = consumerId();
    await Promise.allSettled(
      subjects.map(async (entry) => {
        if (entry.is_dir) {
          const transfer = transfers.begin(entry.name, "del");
          await backend
            .sftpRemove(id, entry.path, true, transfer)
            .catch((err) => failTransfer(transfer, sftpErrorText(err)));
        } else {
          await backend
            .sftpRemove(id, entry.path, false, newTransferId())
            .catch((err) => (state.error = sftpErrorText(err)));
        }
      }),
    );
    await refresh();
  }

  return { mkdir, rename, remove };
}
