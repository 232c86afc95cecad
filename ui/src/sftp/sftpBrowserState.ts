// The remote file list of one SFTP consumer: its connection state, the folder
// shown with its history, and every operation on the remote side. The view
// draws this state; the transfers go through the window's transfer list.

import { reactive } from "vue";
import * as backend from "../backend/commandClient";
import { errorText } from "../backend/errorMarkers";
import { chooseSavePath, chooseToOpen } from "../backend/nativeDialogs";
import type { SftpEntry } from "../backend/wireTypes";
import type { FileDragItem } from "../files/fileDrag";
import { folderHistory } from "../files/folderHistory";
import { joinPath, lastComponent, parentDir } from "../files/localPaths";
import { LocationMemory } from "../files/locationMemory";
import { cleanTransferError, failTransfer, newTransferId, startTransfer, type TransferDir } from "../files/transfers";
import { classifySftpFailure, failureReason } from "./sftpFailure";

/** "ended": the server closed SFTP on a connection that still stands. */
export type SftpConnectionState = "connecting" | "unavailable" | "ended" | "ready";
export interface FolderCopyPrompt {
  verb: "Upload" | "Copy";
  folders: FileDragItem[];
  target: string;
}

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

export const locationKey = (consumerId: number): string => `sftp:${consumerId}`;

export function folderPromptTexts(prompt: FolderCopyPrompt): { title: string; message: string } {
  const { verb, folders } = prompt;
  if (folders.length === 1) {
    return {
      title: `${verb} folder?`,
      message: `${verb} the folder “${folders[0].name}” and all its contents to this connection?`,
    };
  }
  return {
    title: `${verb} folders?`,
    message: `${verb} ${folders.length} folders and all their contents to this connection?`,
  };
}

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
  const state = reactive<SftpBrowserState>({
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
  const key = () => locationKey(consumerId());
  const clean = (err: unknown) => cleanTransferError(errorText(err));
  const begin = (name: string, dir: TransferDir, total: number | null = null, consumers = [consumerId()]) =>
    startTransfer({ key: key(), tabId: paneId(), consumers, name, dir, total });

  // The backend answers "not connected" also for a session it could not open at all;
  // after it said so, that answer means the subsystem is missing, not that it is coming.
  let saidUnavailable = false;
  // The backend says "not available" alike for a subsystem the server refused and
  // for a session the server ended; only a consumer that has listed before can
  // have had its session ended.
  let listedOn: number | null = null;
  let sessionEnded = false;

  function failedState(verdict: SftpConnectionState): SftpConnectionState {
    if (connectFailed()) return verdict === "connecting" || verdict === "ended" ? "unavailable" : verdict;
    if (verdict === "ended") sessionEnded = true;
    if (verdict !== "connecting") return verdict;
    if (sessionEnded) return "ended";
    return saidUnavailable ? "unavailable" : "connecting";
  }

  /** Classifies a failure; true when it was shown as an error. */
  function fail(err: unknown): boolean {
    const text = clean(err);
    const verdict = classifySftpFailure(text);
    if ("state" in verdict) {
      state.status = failedState(verdict.state);
      const reason = failureReason(text);
      if (reason) state.reason = reason;
      return false;
    }
    state.error = verdict.shown;
    return true;
  }

  async function listFolder(path: string): Promise<boolean> {
    state.loading = true;
    state.error = null;
    try {
      state.entries = await backend.sftpListDir(consumerId(), path);
      state.cwd = path;
      state.status = "ready";
      state.reason = null;
      listedOn = consumerId();
      sessionEnded = false;
      return true;
    } catch (err) {
      fail(err);
      return false;
    } finally {
      state.loading = false;
    }
  }

  async function openRemembered(): Promise<boolean> {
    const remembered = LocationMemory.read(key());
    if (!remembered) return false;
    state.back = [...remembered.back];
    state.forward = [...remembered.forward];
    await listFolder(remembered.cwd);
    if (state.cwd === remembered.cwd || state.error === null) return true;
    LocationMemory.forget(key());
    state.back = [];
    state.forward = [];
    state.error = null;
    return false;
  }

  async function open(): Promise<void> {
    Object.assign(state, { entries: [], cwd: "", back: [], forward: [], error: null, status: "connecting" });
    if (await openRemembered()) return;
    let home: string;
    try {
      home = await backend.sftpRealpath(consumerId(), ".");
    } catch (err) {
      if (fail(err)) state.status = "connecting";
      return;
    }
    await listFolder(home || "/");
  }

  /** Keeps the folder and history under a consumer's location key (the old one when the consumer changes). */
  function rememberUnder(location: string): void {
    if (state.cwd) LocationMemory.write(location, { cwd: state.cwd, back: state.back, forward: state.forward });
  }

  const refresh = () => listFolder(state.cwd);
  const { navigateTo, goBack, goForward } = folderHistory(state, listFolder);

  function onAvailability(available: boolean, reason: string | null = null): void {
    saidUnavailable = !available;
    state.reason = available ? null : reason;
    sessionEnded = !available && listedOn === consumerId();
    if (!available) state.status = sessionEnded ? "ended" : "unavailable";
    else if (state.cwd) void refresh();
    else void open();
  }

  /** The consumer's connection is gone for good: a list shown so far is stale, so it goes too. */
  function onConnectFailed(): void {
    state.status = "unavailable";
  }

  /** Runs a remote change, then lists the folder again; a failure goes to the error line. */
  async function change(run: () => Promise<unknown>): Promise<void> {
    try {
      await run();
    } catch (err) {
      state.error = clean(err);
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
          const transfer = begin(entry.name, "del");
          await backend.sftpRemove(id, entry.path, true, transfer).catch((err) => failTransfer(transfer, clean(err)));
        } else {
          await backend.sftpRemove(id, entry.path, false, newTransferId()).catch((err) => (state.error = clean(err)));
        }
      }),
    );
    await refresh();
  }

  function download(entry: SftpEntry, local: string): Promise<void> {
    const id = consumerId();
    const transfer = begin(entry.name, "down", entry.size || null);
    return backend.sftpDownload(id, entry.path, local, transfer).catch((err) => failTransfer(transfer, clean(err)));
  }

  /** A file dialog's answer; a dialog that fails shows why in the error line and chooses nothing. */
  async function ask<T>(dialog: () => Promise<T>): Promise<T | null> {
    try {
      return await dialog();
    } catch (err) {
      state.error = clean(err);
      return null;
    }
  }

  async function chooseFolder(): Promise<string | null> {
    const picked = await ask(() => chooseToOpen({ directory: true }));
    return typeof picked === "string" ? picked.replace(/\/+$/, "") : null;
  }

  async function downloadChosen(subjects: SftpEntry[]): Promise<void> {
    if (subjects.length === 1 && !subjects[0].is_dir) {
      const local = await ask(() => chooseSavePath({ defaultPath: subjects[0].name }));
      if (local) await download(subjects[0], local);
      return;
    }
    const folder = await chooseFolder();
    if (folder === null) return;
    await Promise.all(subjects.map((entry) => download(entry, `${folder}/${entry.name}`)));
  }

  function upload(local: string, targetFolder: string): Promise<void> {
    const id = consumerId();
    const name = lastComponent(local);
    const transfer = begin(name, "up");
    return backend.sftpUpload(id, local, joinPath(targetFolder, name), transfer).then(
      () => refresh().then(() => undefined),
      (err) => failTransfer(transfer, clean(err)),
    );
  }

  async function uploadChosen(folders: boolean): Promise<void> {
    const picked = await ask(() => chooseToOpen({ multiple: true, directory: folders }));
    if (picked === null) return;
    const target = state.cwd;
    await Promise.all((Array.isArray(picked) ? picked : [picked]).map((local) => upload(local, target)));
  }

  /** Copies another consumer's entry here. */
  function relay(item: FileDragItem, targetFolder: string): Promise<void> {
    const id = consumerId();
    // A remote entry always names its consumer; without one the backend refuses the copy.
    const source = item.srcTabId ?? -1;
    const transfer = begin(item.name, "down", null, [source, id]);
    return backend.sftpRelay(source, item.path, id, joinPath(targetFolder, item.name), transfer).then(
      () => refresh().then(() => undefined),
      (err) => failTransfer(transfer, clean(err)),
    );
  }

  const copyIn = (item: FileDragItem, target: string) =>
    item.source === "local" ? upload(item.path, target) : relay(item, target);

  /** Entries dropped here from a local list or another consumer: files at once, folders after a question. */
  function receiveDrop(items: FileDragItem[], target: string): Promise<void> {
    const incoming = items.filter((item) => item.source === "local" || item.srcTabId !== consumerId());
    const folders = incoming.filter((item) => item.isDir);
    if (folders.length > 0) state.folderPrompt = { verb: folders[0].source === "local" ? "Upload" : "Copy", folders, target };
    return Promise.all(incoming.filter((item) => !item.isDir).map((item) => copyIn(item, target))).then(() => undefined);
  }

  function answerFolderPrompt(confirmed: boolean): Promise<void> {
    const prompt = state.folderPrompt;
    state.folderPrompt = null;
    if (!prompt || !confirmed) return Promise.resolve();
    return Promise.all(prompt.folders.map((item) => copyIn(item, prompt.target))).then(() => undefined);
  }

  /** Entries of this consumer dropped on one of its folders: moved there one after another. */
  async function moveInto(items: FileDragItem[], target: string): Promise<void> {
    for (const item of items) {
      if (item.path === target || parentDir(item.path) === target) continue;
      try {
        await backend.sftpRename(consumerId(), item.path, joinPath(target, item.name));
      } catch (err) {
        state.error = clean(err);
        break;
      }
    }
    const shown = state.error;
    await refresh();
    if (shown !== null && state.error === null) state.error = shown;
  }

  return {
    state,
    open,
    rememberUnder,
    listFolder,
    navigateTo,
    goBack,
    goForward,
    goUp: () => (state.cwd && state.cwd !== "/" ? navigateTo(parentDir(state.cwd)) : Promise.resolve()),
    refresh,
    onAvailability,
    onConnectFailed,
    mkdir,
    rename,
    remove,
    downloadChosen,
    uploadChosen,
    receiveDrop,
    answerFolderPrompt,
    moveInto,
  };
}

export type SftpBrowser = ReturnType<typeof createSftpBrowser>;
