/** True when new differs from old by at most one character inserted, removed or replaced. */
export function singleEditChange(before: string, after: string): boolean {
  const a = [...before];
  const b = [...after];
  if (Math.abs(a.length - b.length) > 1) return false;
  let prefix = 0;
  while (prefix < a.length && prefix < b.length && a[prefix] === b[prefix]) prefix += 1;
  let suffix = 0;
  while (
    suffix < a.length - prefix &&
    suffix < b.length - prefix &&
    a[a.length - 1 - suffix] === b[b.length - 1 - suffix]
  ) {
    suffix += 1;
  }
  return a.length - prefix - suffix <= 1 && b.length - prefix - suffix <= 1;
}
