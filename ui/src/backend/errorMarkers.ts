// Fixed markers inside backend error texts. Matched by substring because the
// backend may wrap them in context.

export const BACKUP_ENCRYPTED_NEEDS_PASSPHRASE = "BACKUP_ENCRYPTED_NEEDS_PASSPHRASE";
export const SYNC_CONFLICT = "SYNC_CONFLICT";

/** A failure as the text shown to the user. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export function isBackupNeedsPassphrase(error: unknown): boolean {
  return errorText(error).includes(BACKUP_ENCRYPTED_NEEDS_PASSPHRASE);
}

export function isSyncConflict(error: unknown): boolean {
  return errorText(error).includes(SYNC_CONFLICT);
}
