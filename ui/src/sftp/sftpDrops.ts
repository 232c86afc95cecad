// Entries dropped on a browser. From a local list or another consumer they
// are copied here: files at once, folders after a question. The consumer's
// own entries are moved into the folder they were dropped on.

import * as backend from "../backend/commandClient";
import type { FileDragItem } from "../files/fileDrag";
import { joinPath, parentDir } from "../files/localPaths";
import type { SftpBrowserState } from "./sftpBrowserModel";
import { sftpErrorText } from "./sftpFailure";
import type { SftpTransfers } from "./sftpTransfers";

export function sftpDrops(
  state: SftpBrowserState,
  consumerId: () => number,
  refresh: () => Promise<unknown>,
  transfers: SftpTransfers,
) {
  function receiveDrop(items: FileDragItem[], target: string): Promise<void> {
    const incoming = items.filter((item) => item.source === "local" || item.srcTabId !== consumerId());
    const folders = incoming.filter((item) => item.isDir);
    if (folders.length > 0) state.folderPrompt = { verb: folders[0].source === "local" ? "Upload" : "Copy", folders, target };
    return Promise.all(incoming.filter((item) => !item.isDir).map((item) => transfers.copyIn(item, target))).then(
      () => undefined,
    );
  }

  function answerFolderPrompt(confirmed: boolean): Promise<void> {
    const prompt = state.folderPrompt;
    state.folderPrompt = null;
    if (!prompt || !confirmed) return Promise.resolve();
    return Promise.all(prompt.folders.map((item) => transfers.copyIn(item, prompt.target))).then(() => undefined);
  }

  /** Moves one after another; the first failure stops the rest and stays in the error line. */
  async function moveInto(items: FileDragItem[], target: string): Promise<void> {
    for (const item of items) {
      if (item.path === target || parentDir(item.path) === target) continue;
      try {
        await backend.sftpRename(consumerId(), item.path, joinPath(target, item.name));
      } catch (err) {
        state.error = sftpErrorText(err);
        break;
      }
    }
    const shown = state.error;
    await refresh();
    if (shown !== null && state.error === null) state.error = shown;
  }

  return { receiveDrop, answerFolderPrompt, moveInto };
}
