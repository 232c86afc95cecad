// The remote folder a browser shows: listing it, opening on the start folder
// or on the folder and history remembered for the consumer, and moving
// through that history.

import * as backend from "../backend/commandClient";
import { folderHistory } from "../files/folderHistory";
import { parentDir } from "../files/localPaths";
import { LocationMemory } from "../files/locationMemory";
import type { SftpBrowserState } from "./sftpBrowserModel";
import type { SftpSession } from "./sftpSession";

export const locationKey = (consumerId: number): string => `sftp:${consumerId}`;

export function sftpListing(state: SftpBrowserState, consumerId: () => number, session: SftpSession) {
  const key = () => locationKey(consumerId());

  async function listFolder(path: string): Promise<boolean> {
    state.loading = true;
    state.error = null;
    try {
      state.entries = await backend.sftpListDir(consumerId(), path);
      state.cwd = path;
      session.listed();
      return true;
    } catch (err) {
      session.fail(err);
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
      if (session.fail(err)) state.status = "connecting";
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
  const goUp = () => (state.cwd && state.cwd !== "/" ? navigateTo(parentDir(state.cwd)) : Promise.resolve());

  return { open, rememberUnder, listFolder, navigateTo, goBack, goForward, goUp, refresh };
}
