// Reading a large JSON object a member at a time. JSON.parse of a document
// of tens of megabytes is one long task; here the text is cut at member
// boundaries and each piece is parsed on its own, in slices of work, so the
// page keeps answering. A text JSON.parse refuses is refused here too.

/** The text is not JSON. */
export class JsonSyntaxError extends Error {}

/** An object member read a member at a time holds more members than allowed. */
export class TooManyMembers extends Error {
  constructor(readonly member: string) {
    super(`${member} holds too many members`);
  }
}

/** A top-level member: its members when it was read a member at a time, else its parsed value. */
export type TopMember = { members: Map<string, unknown> } | { value: unknown };

const SPACE = new Set([" ", "\t", "\n", "\r"]);
const QUOTE = '"';

function syntaxError(): never {
  throw new JsonSyntaxError("not JSON");
}

function parsePiece(piece: string): unknown {
  try {
    return JSON.parse(piece);
  } catch {
    return syntaxError();
  }
}

class Scanner {
  pos = 0;
  private readonly structure = /["{}[\]]/g;
  private readonly primitiveEnd = /[,}\]\s]/g;

  constructor(readonly text: string) {}

  skipSpace(): void {
    while (this.pos < this.text.length && SPACE.has(this.text[this.pos])) this.pos++;
  }

  /** Skips space and the expected character, or fails. */
  take(char: string): void {
    this.skipSpace();
    if (this.text[this.pos] !== char) syntaxError();
    this.pos++;
  }

  /** Skips space and one of the two characters; the one found. */
  takeEither(a: string, b: string): string {
    this.skipSpace();
    const found = this.text[this.pos];
    if (found !== a && found !== b) syntaxError();
    this.pos++;
    return found;
  }

  peek(): string | undefined {
    this.skipSpace();
    return this.text[this.pos];
  }

  /** The text of the value at the position (space skipped), moving past it; JSON.parse checks it. */
  valueText(): string {
    this.skipSpace();
    const start = this.pos;
    const first = this.text[start];
    if (first === QUOTE) this.pos = this.stringEnd(start);
    else if (first === "{" || first === "[") this.pos = this.nestedEnd(start);
    else this.pos = this.primitiveEndFrom(start);
    if (this.pos === start) syntaxError();
    return this.text.slice(start, this.pos);
  }

  /** Past the closing quote of the string opening at `at`. */
  private stringEnd(at: number): number {
    for (let from = at + 1; ; ) {
      const quote = this.text.indexOf(QUOTE, from);
      if (quote < 0) syntaxError();
      let backslashes = 0;
      while (this.text[quote - 1 - backslashes] === "\\") backslashes++;
      if (backslashes % 2 === 0) return quote + 1;
      from = quote + 1;
    }
  }

  /** Past the bracket closing the object or array opening at `at`; JSON.parse checks that the pairs match. */
  private nestedEnd(at: number): number {
    let depth = 0;
    this.structure.lastIndex = at;
    for (let m = this.structure.exec(this.text); m !== null; m = this.structure.exec(this.text)) {
      const char = m[0];
      if (char === QUOTE) {
        this.structure.lastIndex = this.stringEnd(m.index);
        continue;
      }
      depth += char === "{" || char === "[" ? 1 : -1;
      if (depth === 0) return m.index + 1;
    }
    return syntaxError();
  }

  private primitiveEndFrom(at: number): number {
    this.primitiveEnd.lastIndex = at;
    const m = this.primitiveEnd.exec(this.text);
    return m === null ? this.text.length : m.index;
  }
}

/**
 * Reads an object's members from the scanner's position past its closing
 * brace: `member` is given each name and must move the scanner past its value.
 */
async function eachMember(scan: Scanner, member: (name: string) => Promise<void>): Promise<void> {
  scan.take("{");
  if (scan.peek() === "}") {
    scan.pos++;
    return;
  }
  for (;;) {
    scan.skipSpace();
    if (scan.text[scan.pos] !== QUOTE) syntaxError();
    const name = parsePiece(scan.valueText()) as string;
    scan.take(":");
    await member(name);
    if (scan.takeEither(",", "}") === "}") return;
  }
}

/**
 * The members of the object `text` holds, each parsed; those named in
 * `large` that are objects are read a member at a time, awaiting `breathe`
 * after each, with at most `mostMembers` members (`TooManyMembers` names
 * the first with more). Null when the text holds no object: JSON.parse of it
 * tells what it holds. A later member of the same name replaces an earlier
 * one, as in JSON.parse.
 */
export async function parseObjectInSlices(
  text: string,
  large: ReadonlySet<string>,
  mostMembers: number,
  breathe: () => Promise<void>,
): Promise<Map<string, TopMember> | null> {
  const scan = new Scanner(text);
  if (scan.peek() !== "{") return null;
  const top = new Map<string, TopMember>();
  await eachMember(scan, async (name) => {
    if (!large.has(name) || scan.peek() !== "{") {
      top.set(name, { value: parsePiece(scan.valueText()) });
      return;
    }
    const members = new Map<string, unknown>();
    await eachMember(scan, async (id) => {
      members.set(id, parsePiece(scan.valueText()));
      if (members.size > mostMembers) throw new TooManyMembers(name);
      await breathe();
    });
    top.set(name, { members });
  });
  scan.skipSpace();
  if (scan.pos !== text.length) syntaxError();
  return top;
}
