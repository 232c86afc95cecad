// The back and forward stacks of a file list. A move counts only when the
// listing it asked for succeeded: a failed one leaves folder and history.

export interface FolderHistory {
  cwd: string;
  back: string[];
  forward: string[];
}

export function folderHistory(state: FolderHistory, listFolder: (path: string) => Promise<unknown>) {
  async function navigateTo(path: string): Promise<void> {
    const previous = state.cwd;
    await listFolder(path);
    if (previous && state.cwd !== previous) {
      state.back.push(previous);
      state.forward = [];
    }
  }

  async function step(from: "back" | "forward"): Promise<void> {
    const stack = state[from];
    const goal = stack.at(-1);
    if (goal === undefined) return;
    const previous = state.cwd;
    await listFolder(goal);
    if (state.cwd !== goal) return;
    stack.pop();
    state[from === "back" ? "forward" : "back"].push(previous);
  }

  return { navigateTo, goBack: () => step("back"), goForward: () => step("forward") };
}
