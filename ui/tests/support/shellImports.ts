// Which page modules import the shell adapter (src/shell.ts): by a static,
// type-only, side-effect or dynamic import, or by re-exporting from it.

import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";

const SPECIFIER = /\b(?:from|import)\s*\(?\s*["']([^"']+)["']/g;
const SCRIPT_FILE = /\.(ts|vue)$/;

/** Every module specifier the source names. */
export function specifiersOf(source: string): string[] {
  return [...source.matchAll(SPECIFIER)].map((m) => m[1]);
}

/** Whether `specifier`, written in the file at `file`, names `target` (a path without extension). */
export function namesModule(file: string, specifier: string, target: string): boolean {
  if (!specifier.startsWith(".")) return false;
  return resolve(dirname(file), specifier).replace(/\.(ts|js)$/, "") === target;
}

function scriptFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return scriptFiles(path);
    return SCRIPT_FILE.test(entry.name) ? [path] : [];
  });
}

/** The files under `srcRoot` importing `srcRoot`/shell, relative to `srcRoot`, sorted. */
export function shellImporters(srcRoot: string): string[] {
  const shellModule = join(srcRoot, "shell");
  return scriptFiles(srcRoot)
    .filter((file) => specifiersOf(readFileSync(file, "utf8")).some((s) => namesModule(file, s, shellModule)))
    .map((file) => relative(srcRoot, file))
    .sort();
}
