// The inline name fields of a file list: the rename field in an entry's row
// and the new-folder row. A typed name is checked before it is acted on.

import { ref } from "vue";
import { entryNameProblem } from "./entryNames";

export interface InlineNameActions {
  mkdir(name: string): void;
  rename(path: string, name: string): void;
  /** Shows why a typed name cannot be used. */
  report(problem: string): void;
}

export function useInlineNames(actions: InlineNameActions) {
  const renaming = ref<string | null>(null);
  const renameText = ref("");
  const newFolderOpen = ref(false);
  const newFolderText = ref("");

  function checked(typed: string): string | null {
    const problem = entryNameProblem(typed);
    if (problem) actions.report(problem);
    return problem ? null : typed;
  }

  function openNewFolder(): void {
    newFolderText.value = "";
    newFolderOpen.value = true;
  }

  function finishNewFolder(): void {
    if (!newFolderOpen.value) return;
    newFolderOpen.value = false;
    const typed = newFolderText.value.trim();
    const name = typed ? checked(typed) : null;
    if (name !== null) actions.mkdir(name);
  }

  function onNewFolderKey(event: KeyboardEvent): void {
    if (event.key === "Enter") finishNewFolder();
    if (event.key === "Escape") newFolderOpen.value = false;
  }

  function startRename(entry: { name: string; path: string }): void {
    renameText.value = entry.name;
    renaming.value = entry.path;
  }

  function finishRename(entry: { name: string; path: string }): void {
    if (renaming.value !== entry.path) return;
    renaming.value = null;
    const typed = renameText.value.trim();
    if (!typed || typed === entry.name) return;
    const name = checked(typed);
    if (name !== null) actions.rename(entry.path, name);
  }

  function onRenameKey(event: KeyboardEvent, entry: { name: string; path: string }): void {
    if (event.key === "Enter") finishRename(entry);
    if (event.key === "Escape") renaming.value = null;
  }

  return {
    renaming,
    renameText,
    newFolderOpen,
    newFolderText,
    openNewFolder,
    finishNewFolder,
    onNewFolderKey,
    startRename,
    finishRename,
    onRenameKey,
  };
}

export type InlineNames = ReturnType<typeof useInlineNames>;
