// The page's user-interface preferences, mirrored from config.toml. Every
// change saves the whole record; a failed save is not reported.

import { reactive, readonly } from "vue";
import { setUiPrefs } from "../backend/commandClient";
import type { StartupView, UiPrefs } from "../backend/wireTypes";

const LEGACY_TOASTS_KEY = "tolmo.toastsEnabled";
const LEGACY_HIDDEN_FILES_KEY = "tolmo.showHiddenFiles";

const prefs = reactive<UiPrefs>({
  toast_notifications: true,
  notification_sounds: true,
  notification_sounds_background_only: false,
  confirm_close_running: true,
  show_hidden_files: false,
  show_size: true,
  show_changed_date: false,
  show_created_date: false,
  auto_open_update_dialog: true,
  startup_view: "terminal",
});

export const uiPrefs = readonly(prefs);

export function saveUiPrefs(): void {
  setUiPrefs({ ...prefs }).catch(() => {});
}

/** Start-up: takes the stored record and folds the legacy browser-storage keys in once. */
export function applyUiPrefs(ui: UiPrefs): void {
  const toasts = localStorage.getItem(LEGACY_TOASTS_KEY);
  const hidden = localStorage.getItem(LEGACY_HIDDEN_FILES_KEY);
  for (const key of Object.keys(prefs) as (keyof UiPrefs)[]) (prefs as Record<keyof UiPrefs, unknown>)[key] = ui[key];
  if (toasts !== null) prefs.toast_notifications = toasts !== "0";
  if (hidden !== null) prefs.show_hidden_files = hidden === "1";
  if (toasts !== null || hidden !== null) {
    localStorage.removeItem(LEGACY_TOASTS_KEY);
    localStorage.removeItem(LEGACY_HIDDEN_FILES_KEY);
    saveUiPrefs();
  }
}

function setter<K extends keyof UiPrefs>(key: K): (value: UiPrefs[K]) => void {
  return (value) => {
    prefs[key] = value;
    saveUiPrefs();
  };
}

export const setToastNotifications = setter("toast_notifications");
export const setNotificationSounds = setter("notification_sounds");
export const setNotificationSoundsBackgroundOnly = setter("notification_sounds_background_only");
export const setConfirmCloseRunning = setter("confirm_close_running");
export const setShowHiddenFiles = setter("show_hidden_files");
export const setShowSize = setter("show_size");
export const setShowChangedDate = setter("show_changed_date");
export const setShowCreatedDate = setter("show_created_date");
export const setAutoOpenUpdateDialog = setter("auto_open_update_dialog");
export const setStartupView: (value: StartupView) => void = setter("startup_view");
