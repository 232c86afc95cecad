// Reading a large JSON object a member at a time. JSON.parse of a document
// of tens of megabytes is one long task; here the text is cut at member
// boundaries and each piece is parsed on its own, in slices of work, so the
// page keeps answering. The text may come as the pieces it was handed over
// in, and is read through them without joining them. A text JSON.parse
// refuses is refused here too.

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

// Text already read is let go once this much of it lies behind the position.
const FORGET_AFTER = 1 << 20;

/**
 * Reads the text through a window over its pieces: a piece joins the window
 * only when a value runs past the window's end, and text already read is let
 * go between members, so a text of tens of megabytes is never made one
 * string. Positions are in the window.
 */
class Scanner {
  pos = 0;
  text: string;
  private nextPiece = 1;
  private readonly structure = /["{}[\]]/g;
  private readonly primitiveEnd = /[,}\]\s]/g;

  constructor(private readonly pieces: readonly string[]) {
    this.text = pieces[0] ?? "";
  }

  /** Adds the next piece to the window; false when the text has no more. */
  private grow(): boolean {
    if (this.nextPiece >= this.pieces.length) return false;
    this.text += this.pieces[this.nextPiece++];
    return true;
  }

  /** Lets go of the text before the position; only between values. */
  forgetRead(): void {
    if (this.pos < FORGET_AFTER) return;
    this.text = this.text.slice(this.pos);
    this.pos = 0;
  }

  /** Past the end of the whole text (space skipped). */
  atEnd(): boolean {
    this.skipSpace();
    return this.pos === this.text.length;
  }

  skipSpace(): void {
    for (;;) {
      while (this.pos < this.text.length && SPACE.has(this.text[this.pos])) this.pos++;
      if (this.pos < this.text.length || !this.grow()) return;
    }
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
      if (quote < 0) {
        from = this.text.length;
        if (!this.grow()) syntaxError();
        continue;
      }
      let backslashes = 0;
      while (this.text[quote - 1 - backslashes] === "\\") backslashes++;
      if (backslashes % 2 === 0) return quote + 1;
      from = quote + 1;
    }
  }

  /** Past the bracket closing the object or array opening at `at`; JSON.parse checks that the pairs match. */
  private nestedEnd(at: number): number {
    let depth = 0;
    for (let from = at; ; ) {
      this.structure.lastIndex = from;
      const m = this.structure.exec(this.text);
      if (m === null) {
        from = this.text.length;
        if (!this.grow()) return syntaxError();
        continue;
      }
      if (m[0] === QUOTE) {
        from = this.stringEnd(m.index);
        continue;
      }
      depth += m[0] === "{" || m[0] === "[" ? 1 : -1;
      if (depth === 0) return m.index + 1;
      from = m.index + 1;
    }
  }

  /** Where the number or literal at `at` ends: before its delimiter, or at the end of the text. */
  private primitiveEndFrom(at: number): number {
    for (let from = at; ; ) {
      this.primitiveEnd.lastIndex = from;
      const m = this.primitiveEnd.exec(this.text);
      if (m !== null) return m.index;
      from = this.text.length;
      if (!this.grow()) return this.text.length;
    }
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
    scan.forgetRead();
    scan.skipSpace();
    if (scan.text[scan.pos] !== QUOTE) syntaxError();
    const name = parsePiece(scan.valueText()) as string;
    scan.take(":");
    await member(name);
    if (scan.takeEither(",", "}") === "}") return;
  }
}

/**
 * The members of the object `text` holds (one string, or its pieces in
 * order, cut anywhere), each parsed; those named in
 * `large` that are objects are read a member at a time, awaiting `breathe`
 * after each, with at most `mostMembers` members (`TooManyMembers` names
 * the first with more). Null when the text holds no object: JSON.parse of it
 * tells what it holds. A later member of the same name replaces an earlier
 * one, as in JSON.parse.
 */
export async function parseObjectInSlices(
  text: string | readonly string[],
  large: ReadonlySet<string>,
  mostMembers: number,
  breathe: () => Promise<void>,
): Promise<Map<string, TopMember> | null> {
  const scan = new Scanner(typeof text === "string" ? [text] : text);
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
  if (!scan.atEnd()) syntaxError();
  return top;
}
