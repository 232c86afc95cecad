// Equality of flat records, for keeping an object when its replacement would
// show the same: Vue then has nothing to draw again.

/** Both records have the same keys with the same values (compared with ===). */
export function sameFields<T extends object>(a: T, b: T): boolean {
  const keys = Object.keys(b) as (keyof T)[];
  return keys.length === Object.keys(a).length && keys.every((k) => a[k] === b[k]);
}

/** `current` when `next` holds entries with the same fields in the same order, else `next`. */
export function keepIfUnchanged<T extends object>(current: T[], next: T[]): T[] {
  const same = current.length === next.length && next.every((entry, i) => sameFields(current[i], entry));
  return same ? current : next;
}
