// The page's self-update state: checking the release manifest, offering the
// update, downloading it with progress, then preparing, installing and
// restarting. Each window holds its own; only the main window checks by itself.

import { reactive, readonly, toRefs } from "vue";
import { restartApp } from "../backend/appRuntime";
import { downloadUpdate, findUpdate, installDownloadedUpdate, type DownloadEvent, type UpdateInfo } from "../backend/appUpdates";
import { prepareForUpdate } from "../backend/commandClient";
import { errorText } from "../backend/errorMarkers";
import { currentWindowLabel } from "../backend/pageWindow";
import { uiPrefs } from "../stores/uiPrefs";

/** "checkfailed": a check the user asked for could not be made. */
export type UpdaterStatus =
  | "idle"
  | "checking"
  | "available"
  | "uptodate"
  | "downloading"
  | "installing"
  | "error"
  | "checkfailed";

interface UpdaterState {
  status: UpdaterStatus;
  available: UpdateInfo | null;
  progress: number | null;
  errorMessage: string;
  modalOpen: boolean;
}

export const UPDATE_CHECK_INTERVAL = 6 * 60 * 60 * 1000;
export const RESTART_RETURNED = "unreachable: process did not exit after install";

const state = reactive<UpdaterState>({
  status: "idle",
  available: null,
  progress: null,
  errorMessage: "",
  modalOpen: false,
});

const BUSY: ReadonlySet<UpdaterStatus> = new Set(["available", "downloading", "installing", "checking"]);

/**
 * One look at the release manifest. A check the user started always ends in
 * the dialog, a failure included; an automatic one fails silently. An update
 * already found is not looked for again: the user's check shows it instead.
 */
export async function checkForUpdate(manual = false): Promise<void> {
  if (manual && state.status === "available") openUpdateDialog();
  if (BUSY.has(state.status)) return;
  state.status = "checking";
  let found: UpdateInfo | null;
  try {
    found = await findUpdate();
  } catch (err) {
    console.error("[updater] check failed:", err);
    if (manual) {
      state.errorMessage = errorText(err);
      state.status = "checkfailed";
    } else {
      state.status = "idle";
    }
    return;
  }
  if (found) {
    state.available = { ...found };
    state.status = "available";
    if (manual || uiPrefs.auto_open_update_dialog) state.modalOpen = true;
  } else {
    state.status = manual ? "uptodate" : "idle";
  }
}

/** Turns the download's events into a fraction, or null while the total is unknown. */
export function progressTracker(report: (fraction: number | null) => void): (event: DownloadEvent) => void {
  let total = 0;
  let received = 0;
  return (event) => {
    if (event.event === "Started") {
      total = event.data.contentLength ?? 0;
      report(total > 0 ? 0 : null);
    } else if (event.event === "Progress") {
      received += event.data.chunkLength;
      report(total > 0 ? Math.min(received / total, 1) : null);
    } else {
      report(1);
    }
  };
}

/**
 * The other windows are closed only once the package is downloaded and its
 * signature verified, so a failed download leaves every window as it was.
 */
export async function installUpdate(): Promise<void> {
  if (!state.available) return;
  state.status = "downloading";
  state.progress = null;
  try {
    await downloadUpdate(progressTracker((fraction) => (state.progress = fraction)));
    state.status = "installing";
    await prepareForUpdate(currentWindowLabel());
    await installDownloadedUpdate();
    await restartApp();
    throw new Error(RESTART_RETURNED);
  } catch (err) {
    console.error("[updater] install failed:", err);
    state.errorMessage = errorText(err);
    state.status = "error";
  }
}

export function openUpdateDialog(): void {
  if (state.status === "available") state.modalOpen = true;
}

export function closeUpdateDialog(): void {
  state.modalOpen = false;
  if (state.status === "available") return;
  state.status = "idle";
  state.available = null;
  state.progress = null;
  state.errorMessage = "";
}

export function useUpdater() {
  return toRefs(readonly(state));
}

/**
 * The main window's automatic checks: one now, then every six hours, each
 * skipped while `heldBack` says so (the first-run overlay is showing; closing
 * it checks). Returns the stopper.
 */
export function scheduleUpdateChecks(windowLabel: string, heldBack: () => boolean = () => false): () => void {
  if (windowLabel !== "main") return () => {};
  const check = () => {
    if (!heldBack()) void checkForUpdate();
  };
  check();
  const timer = setInterval(check, UPDATE_CHECK_INTERVAL);
  return () => clearInterval(timer);
}
