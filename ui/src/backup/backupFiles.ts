// How backup files are named and offered in the file dialogs.
import type { DialogFilter } from "../backend/nativeDialogs";

export const BACKUP_FILTER: DialogFilter = { name: "Tolmo backup", extensions: ["tolmo"] };

/** "tolmo-backup-{date}.tolmo" with today's UTC date as YYYY-MM-DD. */
export function defaultBackupName(now: Date = new Date()): string {
  return `tolmo-backup-${now.toISOString().slice(0, 10)}.tolmo`;
}
