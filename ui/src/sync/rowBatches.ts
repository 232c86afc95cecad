// Many rows per statement. Every statement is a trip to the backend and a
// commit of its own, so an address book of tens of thousands of rows is
// written in batches as large as a statement's bound values allow.

// Within the smallest limit any SQLite build puts on the values one
// statement binds. SQLite reading a statement looks each "$k" up among the
// names it has read so far, so preparing a statement grows with the square of
// its values: more values per statement would save trips but spend more there.
export const MOST_VALUES_PER_STATEMENT = 999;

/** `rows` cut into runs of which each binds at most MOST_VALUES_PER_STATEMENT values. */
export function batchesOf<T>(rows: readonly T[], valuesPerRow: number): T[][] {
  const size = Math.max(1, Math.floor(MOST_VALUES_PER_STATEMENT / valuesPerRow));
  const out: T[][] = [];
  for (let i = 0; i < rows.length; i += size) out.push(rows.slice(i, i + size));
  return out;
}

/**
 * `statement` that makes its text once per row count: every full batch of a
 * run has the same count, so its text (hundreds of "$k") is made once and not
 * again for each of hundreds of batches.
 */
export function textOncePerCount(statement: (count: number) => string): (count: number) => string {
  let madeFor = -1;
  let text = "";
  return (count) => {
    if (count !== madeFor) {
      text = statement(count);
      madeFor = count;
    }
    return text;
  };
}

/** "($1, $2), ($3, $4)" for `rows` rows of `valuesPerRow` values each. */
export function valueRows(rows: number, valuesPerRow: number): string {
  const out: string[] = [];
  for (let r = 0; r < rows; r++) {
    const first = r * valuesPerRow;
    out.push(`(${Array.from({ length: valuesPerRow }, (_, c) => `$${first + c + 1}`).join(", ")})`);
  }
  return out.join(", ");
}

/** "$1, $2, $3" for a list of `count` single values. */
export function valueList(count: number): string {
  return Array.from({ length: count }, (_, i) => `$${i + 1}`).join(", ");
}
