// Small text forms of the git panel: diff line kinds, status letters and
// commit ages.

export type DiffLineKind = "hunk" | "meta" | "add" | "del" | "ctx";

const META_PREFIXES = [
  "diff ", "index ", "old mode", "new mode", "new file", "deleted file", "similarity", "rename ", "copy ",
  "Binary files", "\\ No newline",
];

export function classifyDiffLine(line: string): DiffLineKind {
  if (line.startsWith("@@")) return "hunk";
  if (line.startsWith("+++") || line.startsWith("---")) return "meta";
  if (line.startsWith("+")) return "add";
  if (line.startsWith("-")) return "del";
  if (META_PREFIXES.some((p) => line.startsWith(p))) return "meta";
  return "ctx";
}

const LETTERS: Record<string, string> = {
  modified: "M", added: "A", deleted: "D", renamed: "R", copied: "C", typechange: "T", untracked: "U", conflicted: "!",
};

export function gitStatusLetter(status: string): string {
  return LETTERS[status] ?? "?";
}

const GREEN = "#a6e3a1";
const YELLOW = "#f9e2af";

export function gitStatusColour(status: string): string {
  if (status === "added" || status === "untracked") return GREEN;
  if (status === "deleted" || status === "conflicted") return "var(--color-danger)";
  if (status === "renamed" || status === "copied") return "var(--accent)";
  return YELLOW;
}

/** How long ago a commit was made, in the largest unit that fits. */
export function formatCommitAge(time: number, nowSeconds: number = Math.floor(Date.now() / 1000)): string {
  const s = Math.max(0, nowSeconds - time);
  if (s < 60) return "now";
  const m = Math.floor(s / 60);
  if (m < 60) return `${m}m`;
  const h = Math.floor(m / 60);
  if (h < 24) return `${h}h`;
  const d = Math.floor(h / 24);
  if (d < 14) return `${d}d`;
  const w = Math.floor(d / 7);
  if (w < 9) return `${w}w`;
  const mo = Math.floor(d / 30);
  const y = Math.floor(d / 365);
  // 360 to 364 days are twelve months but not yet a year.
  return mo < 12 || y === 0 ? `${mo}mo` : `${y}y`;
}
