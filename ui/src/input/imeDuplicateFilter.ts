// After an input method commits text, the engine often delivers the keydown
// that produced it as well. That keydown must not reach the terminal a second
// time; any other key typed right after the commit must.

const DUPLICATE_WINDOW_MS = 50;

export interface ImeDuplicateCheck {
  drop: boolean;
  /** Replaces the key's text: the one character typed past the committed text. */
  utf8?: string;
}

interface ImeCommit {
  text: string;
  at: number;
}

let pending: ImeCommit | null = null;

export function recordImeCommit(text: string, now: number = performance.now()): void {
  pending = { text, at: now };
}

// A dead-key commit such as "é" may be followed by the keydown of its base letter.
function withoutMarks(text: string): string {
  return text.normalize("NFD").replace(/\p{M}/gu, "");
}

function isRepeatOf(key: string, committed: string): boolean {
  return key === committed || key === withoutMarks(committed);
}

/** Consumes the pending commit, whatever the answer. */
export function checkImeDuplicate(event: Pick<KeyboardEvent, "key">, now: number = performance.now()): ImeDuplicateCheck {
  const commit = pending;
  pending = null;
  if (!commit || commit.text === "" || now - commit.at > DUPLICATE_WINDOW_MS) return { drop: false };
  if (isRepeatOf(event.key, commit.text)) return { drop: true };
  if (event.key.length > commit.text.length && event.key.startsWith(commit.text)) {
    const rest = event.key.slice(commit.text.length);
    if (Array.from(rest).length === 1) return { drop: false, utf8: rest };
  }
  return { drop: false };
}
