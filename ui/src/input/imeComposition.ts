// Input-method composition on the terminal's capture text area: the running
// composition is shown at the cursor, the committed text goes to the focused
// pane as input bytes.

import { recordImeCommit } from "./imeDuplicateFilter";

let preedit = "";

/** The composition text being typed, empty when none runs. */
export function preeditText(): string {
  return preedit;
}

export interface CompositionTarget {
  scheduleDraw(): void;
  focusedTerminalId(): number | null;
  clearSelection(): void;
  writeInput(paneId: number, bytes: number[]): void;
}

const utf8 = new TextEncoder();

function setPreedit(text: string, target: CompositionTarget): void {
  preedit = text;
  target.scheduleDraw();
}

function commit(area: HTMLTextAreaElement, text: string, target: CompositionTarget): void {
  setPreedit("", target);
  area.value = "";
  recordImeCommit(text);
  const pane = text === "" ? null : target.focusedTerminalId();
  if (pane === null) return;
  target.clearSelection();
  target.writeInput(pane, Array.from(utf8.encode(text)));
}

/** Listens on the capture area until the returned function is called, which also ends any preedit. */
export function attachComposition(area: HTMLTextAreaElement, target: CompositionTarget): () => void {
  const onUpdate = (e: Event) => setPreedit((e as CompositionEvent).data ?? "", target);
  const onEnd = (e: Event) => commit(area, (e as CompositionEvent).data ?? "", target);
  area.addEventListener("compositionstart", onUpdate);
  area.addEventListener("compositionupdate", onUpdate);
  area.addEventListener("compositionend", onEnd);
  return () => {
    area.removeEventListener("compositionstart", onUpdate);
    area.removeEventListener("compositionupdate", onUpdate);
    area.removeEventListener("compositionend", onEnd);
    preedit = "";
  };
}
