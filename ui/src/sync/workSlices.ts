// Long work on the page's one thread, cut into slices: between pieces the
// work calls the returned function, which lets the page run its next task
// once the current slice has taken its time, so no single task holds the page.

const SLICE_MS = 16;

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** A function to await between pieces of work: at once within a slice, after the next task once the slice is spent. */
export function workSlices(): () => Promise<void> {
  let sliceEnds = performance.now() + SLICE_MS;
  return async () => {
    if (performance.now() < sliceEnds) return;
    await nextTask();
    sliceEnds = performance.now() + SLICE_MS;
  };
}
