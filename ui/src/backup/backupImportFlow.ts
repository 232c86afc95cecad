// The import sequence shared by the Backup settings and the onboarding:
// choose a file, confirm, ask for the passphrase when the backup is
// encrypted, and restart once the backend has staged the import (the next
// start applies it).
import { reactive } from "vue";
import { importBackup, isBackupNeedsPassphrase } from "../backend/commandClient";
import { errorText } from "../backend/errorMarkers";
import type { BackupImportFlow, BackupImportFlowState, BackupImportHooks } from "../onboarding/onboardingImport";
import { setBackupImportFlowFactory } from "../onboarding/onboardingImport";
import { restartApp } from "../backend/appRuntime";
import { chooseToOpen } from "../backend/nativeDialogs";
import { BACKUP_FILTER } from "./backupFiles";

export function createBackupImportFlow(hooks: BackupImportHooks): BackupImportFlow {
  const state = reactive<BackupImportFlowState>({
    busy: false,
    showConfirm: false,
    showPassPrompt: false,
    passphrase: "",
    passError: null,
    showKeyWarning: false,
  });
  let path: string | null = null;

  function cancel(): void {
    state.showConfirm = false;
    state.showPassPrompt = false;
    path = null;
    state.passphrase = "";
    state.passError = null;
  }

  async function restart(): Promise<void> {
    hooks.beforeRestart();
    await restartApp();
  }

  async function run(passphrase: string | null): Promise<void> {
    if (path === null) return;
    state.busy = true;
    try {
      const result = await importBackup(path, passphrase);
      if (result.vault_without_key) {
        state.showPassPrompt = false;
        state.showKeyWarning = true;
        return;
      }
      await restart();
    } catch (err) {
      const text = errorText(err);
      if (isBackupNeedsPassphrase(text)) {
        state.showPassPrompt = true;
      } else if (state.showPassPrompt) {
        state.passError = text;
      } else {
        cancel();
        hooks.onError(text);
      }
    } finally {
      state.busy = false;
    }
  }

  return {
    state,
    async chooseFile() {
      try {
        const chosen = await chooseToOpen({ multiple: false, directory: false, filters: [BACKUP_FILTER] });
        if (typeof chosen !== "string") return;
        path = chosen;
        state.showConfirm = true;
      } catch (err) {
        hooks.onError(errorText(err));
      }
    },
    async confirm() {
      state.showConfirm = false;
      await run(null);
    },
    async submitPassphrase() {
      if (!state.passphrase) return;
      state.passError = null;
      await run(state.passphrase);
    },
    cancel,
    async restartAfterWarning() {
      state.showKeyWarning = false;
      try {
        await restart();
      } catch (err) {
        hooks.onError(errorText(err));
      }
    },
  };
}

/** Makes the onboarding's import step use this flow. */
export function installBackupImportFlow(): void {
  setBackupImportFlowFactory(createBackupImportFlow);
}
