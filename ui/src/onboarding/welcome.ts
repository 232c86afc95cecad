// The first-run overlay's flag: only the window labelled "main" shows it, and
// only until onboarding has once been finished.

import { ref } from "vue";
import { terminalHost } from "../app/terminalHost";
import { checkForUpdate } from "../update/updaterStore";

export const WELCOME_SEEN_KEY = "tolmo.welcomeSeen";
export const FDA_SEEN_KEY = "tolmo.fdaOnboardingSeen";

export const welcomeShown = ref(false);

export function decideWelcome(label: string, storage: Storage = localStorage): void {
  welcomeShown.value = label === "main" && storage.getItem(WELCOME_SEEN_KEY) === null;
}

/** Onboarding is over for good; the restarted application skips it too. */
export function markWelcomeSeen(storage: Storage = localStorage): void {
  storage.setItem(WELCOME_SEEN_KEY, "1");
  storage.removeItem(FDA_SEEN_KEY);
}

/** The update check held back while the overlay showed runs now. */
export function dismissWelcome(): void {
  markWelcomeSeen();
  welcomeShown.value = false;
  void checkForUpdate();
  terminalHost().focusTerminalInput();
}
