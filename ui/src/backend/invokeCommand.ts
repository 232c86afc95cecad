// How a typed wrapper sends a backend command by name.

import { shell, type InvokeHow } from "../shell";

export function call<T>(cmd: string, args: object = {}, how?: InvokeHow): Promise<T> {
  return shell().invoke<T>(cmd, args, how);
}

/** For commands whose reply is empty. */
export function run(cmd: string, args: object = {}): Promise<void> {
  return call<unknown>(cmd, args).then(() => undefined);
}
