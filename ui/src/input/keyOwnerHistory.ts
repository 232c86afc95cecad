// Who had the keyboard when a key was pressed. Under load WebKit may hand the
// page a pointer press before keys that were pressed ahead of it (keys and
// pointer events wait in separate queues), so a click can move the focus
// while earlier keys are still on their way. Each press notes who had the
// keyboard just before it, by the press's own time; a key is then looked up
// by the time it was pressed, which the event carries.

/** A terminal pane, or a page element (a text field, a dialog, nothing) that kept the key to itself. */
export type KeyOwner = { kind: "terminal"; paneId: number } | { kind: "element"; element: Element | null };

interface Change {
  at: number;
  before: KeyOwner;
}

/** Bounds the history: more presses than this between a key and its arrival are not told apart. */
const MAX_CHANGES = 32;

export function sameOwner(a: KeyOwner, b: KeyOwner): boolean {
  if (a.kind === "terminal") return b.kind === "terminal" && a.paneId === b.paneId;
  return b.kind === "element" && a.element === b.element;
}

export interface KeyOwnerHistory {
  /** A press at `at` (event time) may move the keyboard away from `before`. */
  notePress(at: number, before: KeyOwner): void;
  /** Who had the keyboard at `pressedAt` when a press has come since, else null. Forgets older presses. */
  ownerAt(pressedAt: number): KeyOwner | null;
}

export function createKeyOwnerHistory(): KeyOwnerHistory {
  const changes: Change[] = [];
  return {
    notePress(at, before) {
      changes.push({ at, before });
      if (changes.length > MAX_CHANGES) changes.shift();
    },
    ownerAt(pressedAt) {
      // Keys arrive in the order they were pressed: presses before this key matter to no later one.
      while (changes.length > 0 && changes[0].at <= pressedAt) changes.shift();
      return changes.length > 0 ? changes[0].before : null;
    },
  };
}
