// A saved layout comes from the database and from backup files, so it is
// outside input: every node is checked before anything is opened from it.

import type { SavedNode, SavedOrigin } from "../stores/savedWorkspaces";

const ORIGIN_KINDS = new Set(["terminal", "ssh", "panel"]);
const PANEL_KINDS = new Set(["files", "git"]);

type Fields = Record<string, unknown>;

const isObject = (value: unknown): value is Fields => typeof value === "object" && value !== null && !Array.isArray(value);
const optional = (value: unknown, check: (v: unknown) => boolean) => value === undefined || check(value);
const isString = (value: unknown) => typeof value === "string";
const isInteger = (value: unknown) => Number.isInteger(value);

function isValidPanel(value: unknown): boolean {
  return (
    isObject(value) &&
    PANEL_KINDS.has(value.kind as string) &&
    optional(value.seedHostId, isInteger) &&
    optional(value.seedPath, isString)
  );
}

function isValidOrigin(value: unknown): value is SavedOrigin {
  if (!isObject(value) || !ORIGIN_KINDS.has(value.kind as string) || !isString(value.title)) return false;
  if (!optional(value.hostId, isInteger) || !optional(value.hostLabel, isString)) return false;
  if (!optional(value.disableSftp, (v) => typeof v === "boolean")) return false;
  return value.kind === "panel" ? isValidPanel(value.panel) : value.panel === undefined;
}

function isValidRatio(value: unknown): boolean {
  return typeof value === "number" && Number.isFinite(value) && value > 0 && value < 1;
}

/** True when every node of the tree is a well-formed leaf or split. */
export function isValidSavedNode(value: unknown, depth = 0): value is SavedNode {
  // Deeper than any layout a window can hold: a hand-made file must not exhaust the stack.
  if (depth > 64 || !isObject(value)) return false;
  if (value.kind === "leaf") return isValidOrigin(value.origin) && optional(value.cwd, isString);
  if (value.kind !== "split") return false;
  return (
    (value.dir === "h" || value.dir === "v") &&
    isValidRatio(value.ratio) &&
    isValidSavedNode(value.a, depth + 1) &&
    isValidSavedNode(value.b, depth + 1)
  );
}
