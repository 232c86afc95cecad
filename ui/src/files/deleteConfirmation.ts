// The texts of the dialog that confirms deleting file list entries.

export interface DeleteSubject {
  name: string;
  isDir: boolean;
}

const LISTED_NAMES = 8;

export function deleteTitle(subjects: DeleteSubject[]): string {
  if (subjects.length !== 1) return `Delete ${subjects.length} items?`;
  return subjects[0].isDir ? "Delete folder?" : "Delete file?";
}

/** `where` is "from disk" or "on the remote host". */
export function deleteMessage(subjects: DeleteSubject[], where: string): string {
  if (subjects.length === 1) return `Permanently delete “${subjects[0].name}” ${where}?`;
  const lines = subjects.slice(0, LISTED_NAMES).map((s) => `• ${s.name}${s.isDir ? "/" : ""}`);
  if (subjects.length > LISTED_NAMES) lines.push(`…and ${subjects.length - LISTED_NAMES} more`);
  return [`Permanently delete these ${subjects.length} items ${where}?`, ...lines].join("\n");
}
