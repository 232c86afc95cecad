import { shell, type Unlisten } from "../shell";

export type { Unlisten };

/**
 * Subscribes to a backend event addressed to this window. The bridge only
 * delivers what was emitted to this window's web view or to every window, so
 * events meant for another window never reach the handler.
 */
export function listenOwnWindow<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  return shell().listen<T>(event, handler);
}

/** As listenOwnWindow, with the payload's JSON text as the shell sent it. */
export function listenOwnWindowText(event: string, handler: (text: string) => void): Promise<Unlisten> {
  return shell().listenText(event, handler);
}
