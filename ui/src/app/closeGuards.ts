// Closing a tab, a pane or the window kills what runs in it. With the
// confirm_close_running preference on, the page first asks the backend which
// program is in the foreground of each local shell and asks the user before
// closing anything that is not idle.

import { ref } from "vue";
import * as backend from "../backend/commandClient";
import { findLeaf, isPanelLeaf, leaves, type LayoutNode } from "../layout/tree";
import { getWorkspace, workspaceOfPane } from "../layout/workspaceRegistry";
import type { Unlisten } from "../backend/listenOwnWindow";
import { destroyCurrentWindow, onWindowCloseRequested } from "../backend/pageWindow";
import { hostsInUse } from "../stores/tabs/paneQueries";
import { closePaneNow, closeTab, dropPane } from "../stores/tabs/paneRemoval";
import type { TabEntry } from "../stores/tabs/tabList";
import { tabStoreView } from "../stores/tabs/tabStoreView";
import { uiPrefs } from "../stores/uiPrefs";

export type ClosePromptKind = "tab" | "pane" | "window";

export interface ClosePrompt {
  kind: ClosePromptKind;
  id?: number;
  message: string;
}

/** The one pending confirmation of this window; a new request replaces it. */
export const closePrompt = ref<ClosePrompt | null>(null);

export function closePromptTitle(kind: ClosePromptKind): string {
  if (kind === "window") return "Close window?";
  if (kind === "pane") return "Close pane?";
  return "Close tab?";
}

/** The distinct running-program labels of the panes, in first-seen order; unanswered panes count as idle. */
export async function runningProgramLabels(paneIds: number[]): Promise<string[]> {
  const answers = await Promise.all(paneIds.map((id) => backend.tabForegroundProcess(id).catch(() => null)));
  const labels: string[] = [];
  for (const answer of answers) {
    if (!answer) continue;
    const label = answer.name ? `"${answer.name}"` : "a program";
    if (!labels.includes(label)) labels.push(label);
  }
  return labels;
}

export function runningPhrase(labels: string[]): string {
  if (labels.length === 1) return `${labels[0]} is still running`;
  if (labels.length === 2) return `${labels[0]} and ${labels[1]} are still running`;
  return `${labels.length} programs are still running`;
}

/** The parts of the window message joined, capitalised and completed; null when nothing is open. */
export function windowMessageFrom(labels: string[], hosts: number): string | null {
  const parts: string[] = [];
  if (labels.length > 0) parts.push(runningPhrase(labels));
  if (hosts === 1) parts.push("an SSH connection is open");
  else if (hosts > 1) parts.push(`${hosts} SSH connections are open`);
  if (parts.length === 0) return null;
  const text = parts.join(", and ");
  return `${text[0].toUpperCase()}${text.slice(1)} in this window. Close it anyway?`;
}

function localTerminalPanes(root: LayoutNode): number[] {
  return leaves(root)
    .filter((leaf) => leaf.origin.kind === "terminal")
    .map((leaf) => leaf.tabId);
}

function localTerminalPanesOfTab(tabId: number): number[] {
  const ws = getWorkspace(tabId);
  return ws ? localTerminalPanes(ws.root) : [];
}

// One close at a time: the last tab's close and then its exit event both ask,
// and a second request would reach a window that the first has already
// destroyed. A close the guard turns into a question asks afresh.
let closeAsked = false;

export function closeOwnWindow(): void {
  if (closeAsked) return;
  closeAsked = true;
  backend.closeCurrentWindow().catch((err) => {
    closeAsked = false;
    console.error("close window failed:", err);
  });
}

export function closeWindowIfNoTabs(): void {
  if (tabStoreView.terminals.value.length === 0) closeOwnWindow();
}

export const prepareWindowClose = (): Promise<void> => backend.prepareWindowClose();

function closeTabNow(id: number): void {
  closeTab(id);
  closeWindowIfNoTabs();
}

export async function requestCloseTab(tab: TabEntry): Promise<void> {
  if (tab.kind === "home") return;
  if (uiPrefs.confirm_close_running) {
    const labels = await runningProgramLabels(localTerminalPanesOfTab(tab.id));
    if (labels.length > 0) {
      closePrompt.value = { kind: "tab", id: tab.id, message: `${runningPhrase(labels)} in this tab. Close it anyway?` };
      return;
    }
  }
  closeTabNow(tab.id);
}

export async function requestClosePane(paneId: number): Promise<void> {
  const tabId = workspaceOfPane(paneId);
  const ws = tabId === undefined ? undefined : getWorkspace(tabId);
  const leaf = ws ? findLeaf(ws.root, paneId) : null;
  if (tabId === undefined || !leaf) return;
  if (isPanelLeaf(leaf)) {
    dropPane(tabId, paneId);
    closeWindowIfNoTabs();
    return;
  }
  if (uiPrefs.confirm_close_running && leaf.origin.kind === "terminal") {
    const labels = await runningProgramLabels([paneId]);
    if (labels.length > 0) {
      closePrompt.value = { kind: "pane", id: paneId, message: `${runningPhrase(labels)} in this pane. Close it anyway?` };
      return;
    }
  }
  closePaneNow(paneId);
}

export async function windowCloseMessage(): Promise<string | null> {
  if (!uiPrefs.confirm_close_running) return null;
  const panes = tabStoreView.terminals.value.flatMap((t) => localTerminalPanesOfTab(t.id));
  return windowMessageFrom(await runningProgramLabels(panes), hostsInUse().size);
}

export async function confirmClose(): Promise<void> {
  const prompt = closePrompt.value;
  closePrompt.value = null;
  if (!prompt) return;
  if (prompt.kind === "tab" && prompt.id !== undefined) closeTabNow(prompt.id);
  else if (prompt.kind === "pane" && prompt.id !== undefined) closePaneNow(prompt.id);
  else if (prompt.kind === "window") {
    await prepareWindowClose();
    await destroyCurrentWindow();
  }
}

export function cancelClose(): void {
  if (closePrompt.value?.kind === "window") closeAsked = false;
  closePrompt.value = null;
}

/** Every close of this window passes here: a window with something running asks first. */
export function installWindowCloseGuard(): Promise<Unlisten> {
  return onWindowCloseRequested(async (request) => {
    let message: string | null = null;
    try {
      message = await windowCloseMessage();
    } catch (err) {
      console.error("close guard failed:", err);
    }
    if (message) {
      request.preventDefault();
      closeAsked = false;
      closePrompt.value = { kind: "window", message };
      return;
    }
    await prepareWindowClose();
  });
}
