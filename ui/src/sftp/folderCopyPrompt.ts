// The question asked before folders dropped on a browser are copied to its
// connection, with all their contents.

import type { FileDragItem } from "../files/fileDrag";

export interface FolderCopyPrompt {
  verb: "Upload" | "Copy";
  folders: FileDragItem[];
  target: string;
}

export function folderPromptTexts(prompt: FolderCopyPrompt): { title: string; message: string } {
  const { verb, folders } = prompt;
  if (folders.length === 1) {
    return {
      title: `${verb} folder?`,
      message: `${verb} the folder “${folders[0].name}” and all its contents to this connection?`,
    };
  }
  return {
    title: `${verb} folders?`,
    message: `${verb} ${folders.length} folders and all their contents to this connection?`,
  };
}
