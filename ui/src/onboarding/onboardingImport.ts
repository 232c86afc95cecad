// The backup import flow the onboarding's import step drives. The module
// that restores backups installs its flow; until then choosing a file
// reports that restoring is not available.

import { reactive } from "vue";

export interface BackupImportFlowState {
  busy: boolean;
  showConfirm: boolean;
  showPassPrompt: boolean;
  passphrase: string;
  passError: string | null;
  /** The staged backup holds a vault without its key; the restart waits for the user. */
  showKeyWarning: boolean;
}

export interface BackupImportHooks {
  /** Runs just before the restart that completes an import. */
  beforeRestart(): void;
  onError(message: string): void;
}

export interface BackupImportFlow {
  state: BackupImportFlowState;
  chooseFile(): Promise<void>;
  confirm(): Promise<void>;
  cancel(): void;
  submitPassphrase(): Promise<void>;
  /** Restarts after the user has read the key warning. */
  restartAfterWarning(): Promise<void>;
}

export type BackupImportFlowFactory = (hooks: BackupImportHooks) => BackupImportFlow;

function unavailableFlow(hooks: BackupImportHooks): BackupImportFlow {
  const state = reactive<BackupImportFlowState>({
    busy: false,
    showConfirm: false,
    showPassPrompt: false,
    passphrase: "",
    passError: null,
    showKeyWarning: false,
  });
  return {
    state,
    chooseFile: async () => hooks.onError("restoring backups is not available in this build"),
    confirm: async () => {},
    cancel: () => {
      state.showConfirm = false;
      state.showPassPrompt = false;
    },
    submitPassphrase: async () => {},
    restartAfterWarning: async () => {},
  };
}

let flowFactory: BackupImportFlowFactory = unavailableFlow;

export function setBackupImportFlowFactory(factory: BackupImportFlowFactory): void {
  flowFactory = factory;
}

export const createBackupImportFlow = (hooks: BackupImportHooks) => flowFactory(hooks);
