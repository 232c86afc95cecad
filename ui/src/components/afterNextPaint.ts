// Waits until the page has painted what is in the document now: the next
// animation frame, then the task after it. A hidden page draws no frames, so
// the wait also ends after a bound.

/** Resolves once the next frame has been painted, or after `boundMs` when no frame comes. */
export function afterNextPaint(boundMs: number): Promise<void> {
  return new Promise((resolve) => {
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      clearTimeout(bound);
      cancelAnimationFrame(frame);
      resolve();
    };
    const bound = setTimeout(finish, boundMs);
    const frame = requestAnimationFrame(() => setTimeout(finish, 0));
  });
}
