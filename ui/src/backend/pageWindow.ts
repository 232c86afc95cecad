// The native window this page runs in: its label, what its buttons do, and
// the window events the shell reports for it.

import { shell, type CloseRequest, type Unlisten } from "../shell";

export function currentWindowLabel(): string {
  return shell().currentWindow.label;
}

export const closeCurrentWindow = () => shell().currentWindow.close();
/** Closes without asking the page's close handler again. */
export const destroyCurrentWindow = () => shell().currentWindow.destroy();
export const minimizeWindow = () => shell().currentWindow.minimize();
export const toggleMaximizeWindow = () => shell().currentWindow.toggleMaximize();
export const isWindowMaximized = () => shell().currentWindow.isMaximized();
export const isWindowFocused = () => shell().currentWindow.isFocused();
export const startWindowDrag = () => shell().currentWindow.startDragging();

export const onWindowResized = (handler: () => void): Promise<Unlisten> => shell().currentWindow.onResized(handler);
export const onWindowFocusChanged = (handler: (focused: boolean) => void): Promise<Unlisten> =>
  shell().currentWindow.onFocusChanged(handler);
/** The handler may keep the window open with the request's preventDefault. */
export const onWindowCloseRequested = (handler: (request: CloseRequest) => void | Promise<void>): Promise<Unlisten> =>
  shell().currentWindow.onCloseRequested(handler);
