// Remote paths always use "/", whatever the local machine does.

export function joinRemote(folder: string, name: string): string {
  return folder.endsWith("/") ? folder + name : `${folder}/${name}`;
}

export function remoteParent(path: string): string {
  const trimmed = path.replace(/\/+$/, "");
  const at = trimmed.lastIndexOf("/");
  return at <= 0 ? "/" : trimmed.slice(0, at);
}

export function lastComponent(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

/** A local path's file or folder name; backslashes count as separators. */
export function localName(path: string): string {
  return lastComponent(path.replace(/\\/g, "/").replace(/\/+$/, ""));
}
