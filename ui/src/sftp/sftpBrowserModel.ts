// What one SFTP browser shows: the state of its consumer's session, the
// folder with its history, the error line and an open folder question.

import { reactive } from "vue";
import type { SftpEntry } from "../backend/wireTypes";
import type { FolderCopyPrompt } from "./folderCopyPrompt";

/** "ended": the server closed SFTP on a connection that still stands. */
export type SftpConnectionState = "connecting" | "unavailable" | "ended" | "ready";

export interface SftpBrowserState {
  status: SftpConnectionState;
  cwd: string;
  entries: SftpEntry[];
  back: string[];
  forward: string[];
  loading: boolean;
  error: string | null;
  folderPrompt: FolderCopyPrompt | null;
  /** "unavailable": why the session could not open, when the backend said. */
  reason: string | null;
}

export function newSftpBrowserState(): SftpBrowserState {
  return reactive<SftpBrowserState>({
    status: "connecting",
    cwd: "",
    entries: [],
    back: [],
    forward: [],
    loading: false,
    error: null,
    folderPrompt: null,
    reason: null,
  });
}
