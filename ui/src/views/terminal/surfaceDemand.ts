// The terminal surface (the canvas's drawing context with its shaders and
// glyph atlas) is built once the window needs it: at once in the main
// window, in any other window once it shows tabs. A reserve window's page
// boots hidden and may wait long to be claimed; until then it holds no
// drawing context or atlas, and its boot takes that much less of the CPU
// the first window is using.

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
