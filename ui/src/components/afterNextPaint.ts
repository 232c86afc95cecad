// Waits until the page has painted what is in the document now: the next
// animation frame, then the task after it. A hidden page draws no frames, so
// the wait also ends after a bound.

/**
 * Resolves once the next frame has been painted (with true), or after `boundMs`
 * when no frame comes (with false).
 */
export function afterNextPaint(boundMs: number): Promise<boolean> {
  return new Promise((resolve) => {
    let done = false;
    const finish = (painted: boolean) => {
      if (done) return;
      done = true;
      clearTimeout(bound);
      cancelAnimationFrame(frame);
      resolve(painted);
    };
    const bound = setTimeout(() => finish(false), boundMs);
    const frame = requestAnimationFrame(() => setTimeout(() => finish(true), 0));
  });
}
