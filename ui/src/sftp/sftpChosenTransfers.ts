// Downloads and uploads of what the user picks in the desktop's file
// dialogs. A dialog that fails shows why in the error line and chooses
// nothing; a cancelled one transfers nothing.

import { chooseSavePath, chooseToOpen } from "../backend/nativeDialogs";
import type { SftpEntry } from "../backend/wireTypes";
import type { SftpBrowserState } from "./sftpBrowserModel";
import { sftpErrorText } from "./sftpFailure";
import type { SftpTransfers } from "./sftpTransfers";

export function sftpChosenTransfers(state: SftpBrowserState, transfers: SftpTransfers) {
  async function ask<T>(dialog: () => Promise<T>): Promise<T | null> {
    try {
      return await dialog();
    } catch (err) {
      state.error = sftpErrorText(err);
      return null;
    }
  }

  async function chooseFolder(): Promise<string | null> {
    const picked = await ask(() => chooseToOpen({ directory: true }));
    return typeof picked === "string" ? picked.replace(/\/+$/, "") : null;
  }

  /** One file goes where the save dialog says, several entries into a chosen folder. */
  async function downloadChosen(subjects: SftpEntry[]): Promise<void> {
    if (subjects.length === 1 && !subjects[0].is_dir) {
      const local = await ask(() => chooseSavePath({ defaultPath: subjects[0].name }));
      if (local) await transfers.download(subjects[0], local);
      return;
    }
    const folder = await chooseFolder();
    if (folder === null) return;
    await Promise.all(subjects.map((entry) => transfers.download(entry, `${folder}/${entry.name}`)));
  }

  /** Uploads the chosen files, or folders with `folders`, into the shown folder. */
  async function uploadChosen(folders: boolean): Promise<void> {
    const picked = await ask(() => chooseToOpen({ multiple: true, directory: folders }));
    if (picked === null) return;
    const target = state.cwd;
    await Promise.all((Array.isArray(picked) ? picked : [picked]).map((local) => transfers.upload(local, target)));
  }

  return { downloadChosen, uploadChosen };
}
