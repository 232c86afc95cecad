// What a command of the command palette is, and the ordered set of sources
// that supply them. Sources are asked afresh at every opening, so conditions,
// host lists and shortcut labels are those of that moment.

import type { Component } from "vue";

export interface PaletteCommand {
  id: string;
  title: string;
  subtitle?: string;
  /** Only top-level commands have one. */
  section?: string;
  icon?: Component;
  /** Extra words for matching. */
  keywords?: string;
  shortcut?: string[];
  danger?: boolean;
  /** Listed only when absent or true at collection time. */
  when?: () => boolean;
  /** A result of exactly false keeps the palette open. */
  perform?: () => unknown;
  children?: () => PaletteCommand[] | Promise<PaletteCommand[]>;
  childPlaceholder?: string;
}

export interface PaletteLevel {
  title: string;
  placeholder: string;
  commands: PaletteCommand[];
}

export type CommandSource = () => PaletteCommand[] | Promise<PaletteCommand[]>;

const sources: CommandSource[] = [];

/** Adds a source; the returned function removes it again. */
export function registerCommandSource(source: CommandSource): () => void {
  sources.push(source);
  return () => {
    const index = sources.indexOf(source);
    if (index >= 0) sources.splice(index, 1);
  };
}

/** Every listed command of every source, in registration order; a failing source is skipped. */
export async function collectCommands(): Promise<PaletteCommand[]> {
  const all: PaletteCommand[] = [];
  for (const source of [...sources]) {
    try {
      for (const command of await source()) if (!command.when || command.when()) all.push(command);
    } catch (err) {
      console.error("command source failed:", err);
    }
  }
  return all;
}
