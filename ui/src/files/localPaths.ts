// Local paths as the browser handles them. On Linux only "/" separates path
// components; a "\" is an ordinary character of a name.

import type { Crumb } from "./crumbs";

export function joinPath(folder: string, name: string): string {
  return folder.endsWith("/") ? folder + name : `${folder}/${name}`;
}

/** The folder holding a path: the text before its last "/", the root for a top-level entry. */
export function parentDir(path: string): string {
  const trimmed = path.replace(/\/+$/, "");
  const slash = trimmed.lastIndexOf("/");
  return slash <= 0 ? "/" : trimmed.slice(0, slash);
}

export function lastComponent(path: string): string {
  const trimmed = path.replace(/\/+$/, "");
  return trimmed.slice(trimmed.lastIndexOf("/") + 1);
}

/** True when `path` is `folder` itself or lies somewhere below it. */
export function isWithin(path: string, folder: string): boolean {
  const base = folder.replace(/\/+$/, "");
  return path === folder || path === base || path.startsWith(`${base}/`);
}

export function pathCrumbs(cwd: string): Crumb[] {
  if (!cwd) return [];
  const crumbs: Crumb[] = [{ label: "/", path: "/" }];
  let path = "";
  for (const piece of cwd.split("/").filter(Boolean)) {
    path = `${path}/${piece}`;
    crumbs.push({ label: piece, path });
  }
  return crumbs;
}
