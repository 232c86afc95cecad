// The local folder a file list shows: its listing, the history, where it
// opens, and the changes made in it (new folder, rename, delete). Every
// failure lands in the one error line.

import { reactive } from "vue";
import * as backend from "../backend/commandClient";
import { errorText } from "../backend/errorMarkers";
import type { LocalEntry } from "../backend/wireTypes";
import { folderHistory } from "./folderHistory";
import { joinPath, parentDir } from "./localPaths";
import { LocationMemory } from "./locationMemory";

export interface LocalListingState {
  cwd: string;
  parent: string | null;
  entries: LocalEntry[];
  loading: boolean;
  error: string | null;
  back: string[];
  forward: string[];
}

export function createLocalListing() {
  const state = reactive<LocalListingState>({
    cwd: "",
    parent: null,
    entries: [],
    loading: false,
    error: null,
    back: [],
    forward: [],
  });

  const report = (err: unknown): void => {
    state.error = errorText(err);
  };

  async function listFolder(path: string): Promise<boolean> {
    state.loading = true;
    state.error = null;
    try {
      const listing = await backend.listLocalDir(path);
      state.cwd = listing.path;
      state.parent = listing.parent;
      state.entries = listing.entries;
      return true;
    } catch (err) {
      report(err);
      return false;
    } finally {
      state.loading = false;
    }
  }

  const refresh = () => listFolder(state.cwd);

  /** Opens the seed folder, else the remembered one with its history, else home. */
  async function open(seedPath: string | null, locationKey: string): Promise<void> {
    state.back = [];
    state.forward = [];
    if (seedPath) {
      if (await listFolder(seedPath)) return;
      state.error = null;
    }
    const remembered = LocationMemory.read(locationKey);
    if (remembered) {
      state.back = [...remembered.back];
      state.forward = [...remembered.forward];
      if (await listFolder(remembered.cwd)) return;
      LocationMemory.forget(locationKey);
      state.back = [];
      state.forward = [];
      state.error = null;
    }
    try {
      await listFolder(await backend.localHomeDir());
    } catch (err) {
      report(err);
    }
  }

  function remember(locationKey: string): void {
    if (state.cwd) LocationMemory.write(locationKey, { cwd: state.cwd, back: state.back, forward: state.forward });
  }

  /** Runs a change, then lists the folder again; a failure goes to the error line. */
  async function change(run: () => Promise<unknown>): Promise<void> {
    try {
      await run();
      await refresh();
    } catch (err) {
      report(err);
    }
  }

  /** Runs `act` on each path in turn; each failure is shown, and the rest still run. */
  async function eachInTurn(paths: string[], act: (path: string) => Promise<unknown>): Promise<void> {
    for (const path of paths) {
      try {
        await act(path);
      } catch (err) {
        report(err);
      }
    }
  }

  async function remove(subjects: LocalEntry[]): Promise<void> {
    for (const entry of subjects) {
      try {
        await backend.localRemove(entry.path, entry.is_dir);
      } catch (err) {
        report(err);
      }
    }
    await refresh();
  }

  return {
    state,
    listFolder,
    refresh,
    open,
    remember,
    report,
    eachInTurn,
    remove,
    ...folderHistory(state, listFolder),
    mkdir: (name: string) => change(() => backend.localMkdir(joinPath(state.cwd, name))),
    rename: (path: string, name: string) => change(() => backend.localRename(path, joinPath(parentDir(path), name))),
  };
}

export type LocalListing = ReturnType<typeof createLocalListing>;
