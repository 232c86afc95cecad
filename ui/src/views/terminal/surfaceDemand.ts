// The terminal surface (the canvas's drawing context with its shaders and
// glyph atlas) is built once the window needs it: at once in the main
// window, in any other window once its page knows its role. A reserve's page
// builds it then too, so that the window draws its first frame as soon as it
// is claimed; the backend prepares the reserve only after the first window
// has drawn, so that work never competes with the start.

let wanted = false;
let pending: (() => void) | null = null;

/** Runs `build` now when the surface is wanted, else when it first is. */
export function whenSurfaceWanted(build: () => void): void {
  if (wanted) build();
  else pending = build;
}

/** The window is about to show tabs: the surface is built, synchronously, before this returns. */
export function wantSurface(): void {
  wanted = true;
  const build = pending;
  pending = null;
  build?.();
}

/** The view that waited went away. */
export function dropSurfaceDemand(): void {
  pending = null;
}
