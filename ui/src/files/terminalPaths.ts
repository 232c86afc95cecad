// Typing file paths into a terminal pane. The text goes through the paste
// path, so a program that asked for bracketed paste receives it bracketed,
// and a name holding control characters is refused: Ctrl-U followed by a
// command and a carriage return would erase the typed line and run it.

import * as backend from "../backend/commandClient";

const CONTROL_CHARACTER = /[\u0000-\u001f\u007f-\u009f]/;
const CONTROL_CHARACTERS = /[\u0000-\u001f\u007f-\u009f]/g;

const QUOTE_OR_BACKSLASH = /(['\\])/;

/**
 * One shell word that bash, dash, zsh and fish all read back as the path:
 * runs of other characters go inside single quotes, and each quote and
 * backslash is escaped outside them. Fish reads \' and \\ as escapes even
 * inside single quotes, so neither may stand inside one.
 */
export function shellQuote(path: string): string {
  if (path === "") return "''";
  return path
    .split(QUOTE_OR_BACKSLASH)
    .filter((piece) => piece !== "")
    .map((piece) => (QUOTE_OR_BACKSLASH.test(piece) ? `\\${piece}` : `'${piece}'`))
    .join("");
}

export function hasControlCharacter(text: string): boolean {
  return CONTROL_CHARACTER.test(text);
}

function refusal(path: string): string {
  return `Not typed into the terminal: “${path.replace(CONTROL_CHARACTERS, "?")}” contains control characters`;
}

/** Null when every path may be typed, else the error text naming the first that may not. */
export function typingProblem(paths: string[]): string | null {
  const bad = paths.find(hasControlCharacter);
  return bad === undefined ? null : refusal(bad);
}

/** Types the quoted paths, separated by blanks, without a line end. Rejects with the refusal text. */
export async function typePaths(paneId: number | null, paths: string[]): Promise<void> {
  if (paneId === null) return;
  const problem = typingProblem(paths);
  if (problem) throw problem;
  await backend.writePaste(paneId, paths.map(shellQuote).join(" "));
}

const ENTER = [13];

/** Types "cd" and the quoted folder, then Enter on its own so a bracketed paste cannot swallow it. */
export async function cdInto(paneId: number | null, folder: string): Promise<void> {
  if (paneId === null) return;
  const problem = typingProblem([folder]);
  if (problem) throw problem;
  await backend.writePaste(paneId, `cd ${shellQuote(folder)}`);
  await backend.writeInput(paneId, ENTER);
}
