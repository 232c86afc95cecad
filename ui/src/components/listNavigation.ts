/**
 * The next enabled index after `from` in direction `step` (+1 or -1), wrapping
 * at the ends; `from` itself when no other entry is enabled. A negative
 * `from` means nothing is highlighted yet.
 */
export function nextEnabledIndex(disabled: readonly boolean[], from: number, step: 1 | -1): number {
  const n = disabled.length;
  const start = from >= 0 ? from : step > 0 ? -1 : n;
  for (let k = 1; k <= n; k++) {
    const i = (((start + step * k) % n) + n) % n;
    if (!disabled[i] && i !== from) return i;
  }
  return from;
}
