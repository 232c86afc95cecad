// How a typed wrapper sends a backend command by name.

import { shell } from "../shell";

export function call<T>(cmd: string, args: object = {}): Promise<T> {
  return shell().invoke<T>(cmd, args);
}

/** For commands whose reply is empty. */
export function run(cmd: string, args: object = {}): Promise<void> {
  return call<unknown>(cmd, args).then(() => undefined);
}
