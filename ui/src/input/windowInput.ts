// This window's terminal input, wired to the real tab store, backend and
// clipboard. The terminal display plugs its surface and link detection in.

import { splitBesidePane } from "../app/appController";
import { requestClosePane } from "../app/closeGuards";
import * as backend from "../backend/commandClient";
import type { KeyEventWire } from "../backend/wireTypes";
import { keybindings } from "../keybindings/keybindingStore";
import { HOME_TAB_ID } from "../layout/ids";
import { leaves } from "../layout/tree";
import { getWorkspace, workspaceOfPane } from "../layout/workspaceRegistry";
import { terminalContextMenu, type TerminalMenuContext } from "../menus/terminalContextMenu";
import { textFieldMenu } from "../menus/textFieldMenu";
import { copyFromField, pasteIntoField, selectAllInField } from "../menus/textFieldOps";
import { errorText } from "../backend/errorMarkers";
import { anyModalOpen, onAllModalsClosed } from "../components/modalStack";
import { latestFrame } from "../stores/tabs/paneFrames";
import { focusPane, movePaneToNewTab } from "../stores/tabs/paneMoves";
import { focusedTerminalId } from "../stores/tabs/paneQueries";
import { isReconnecting } from "../stores/tabs/reconnectMarks";
import { activateTab } from "../stores/tabs/tabList";
import { tabStoreView } from "../stores/tabs/tabStoreView";
import { showToast } from "../stores/toasts";
import { setPaneInputs } from "../terminal/paneInputs";
import { systemClipboard } from "./clipboard";
import { attachComposition, preeditText } from "./imeComposition";
import { createTerminalInputController } from "./inputController";
import type { InputSurface, LinkService } from "./inputSurface";
import { keyOwnerNow, routeKeydown, routeKeyup, type KeyRoutingContext } from "./keydownRouter";
import { createKeyOwnerHistory, type KeyOwnerHistory } from "./keyOwnerHistory";
import { isMacPlatform } from "./macPlatform";
import { orderedSelection, selectionOf } from "./selection";
import { isTextField } from "./textField";
import { withPreedit } from "./preeditOverlay";

let surface: InputSurface | null = null;
let links: LinkService | null = null;

/** The surface registers itself when it attaches, and null when it detaches. */
export function setInputSurface(next: InputSurface | null): void {
  surface = next;
}

export function setLinkService(next: LinkService | null): void {
  links = next;
}

const logFailure = (command: string) => (err: unknown) => console.error(`${command} failed:`, err);

const activeTabId = () => tabStoreView.activeId.value;

function activeWorkspacePaneCount(): number | null {
  if (tabStoreView.active.value?.kind !== "workspace") return null;
  const ws = getWorkspace(activeTabId());
  return ws ? leaves(ws.root).length : null;
}

const menuContext: TerminalMenuContext = {
  linkUnderPointer: (e) => terminalInput.linkUnderPointer(e),
  rememberContextLink: (url) => links?.rememberContextLink(url),
  copyContextLink: () => links?.copyContextLink(),
  focusedTerminalId: focusedTerminalId,
  hasSelection: () => terminalInput.hasSelection(),
  copySelection: () => void terminalInput.copySelection(),
  pasteToTerminal: (pane) => terminalInput.pasteToTerminal(pane).catch(logFailure("paste")),
  activeWorkspacePaneCount,
  splitBesidePane: (pane, dir, first) => splitBesidePane(pane, dir, first).catch(logFailure("split")),
  moveToNewTab: (pane) => movePaneToNewTab(activeTabId(), pane),
  closePane: (pane) => void requestClosePane(pane).catch(logFailure("close pane")),
};

export const terminalInput = createTerminalInputController({
  surface: () => surface,
  links: () => links,
  tabs: {
    homeActive: () => activeTabId() === HOME_TAB_ID,
    focusedTerminalId: focusedTerminalId,
    focusPane: (pane) => focusPane(activeTabId(), pane),
    latestFrame: latestFrame,
  },
  backend,
  clipboard: systemClipboard,
  mac: isMacPlatform(),
  openTerminalMenu: (event, pane) => terminalContextMenu(event, pane, menuContext),
  eventTime: (e) => e.timeStamp,
  copyFailed: (reason) =>
    showToast({ kind: "error", host: "Clipboard", title: "Copy failed", detail: errorText(reason) }, 6000),
});

// The panes draw their selection and the running composition from here.
setPaneInputs({
  selectionOf: (pane) => {
    const sel = selectionOf(pane);
    return sel ? orderedSelection(sel) : null;
  },
  withPreedit: (frame) => withPreedit(frame, preeditText(), focusedTerminalId()),
});

/** The composition listeners of the capture area; the surface attaches them and calls the remover. */
export function attachImeComposition(area: HTMLTextAreaElement): () => void {
  return attachComposition(area, {
    scheduleDraw: () => surface?.scheduleDraw(),
    focusedTerminalId: focusedTerminalId,
    clearSelection: () => terminalInput.clearSelection(),
    writeInput: (pane, bytes) => void backend.writeInput(pane, bytes).catch(logFailure("write_input")),
  });
}

const routingGuards = new Set<() => boolean>();

/** While the guard holds (an open palette, the first-run overlay), no keystroke is routed; nor while a dialog is open. */
export function suspendKeyRoutingWhile(guard: () => boolean): () => void {
  routingGuards.add(guard);
  return () => routingGuards.delete(guard);
}

const INPUT_ACTIONS: Record<string, { when?: () => boolean; run: () => Promise<void> | void }> = {
  "edit.copy": { when: () => terminalInput.hasSelection(), run: () => terminalInput.copySelection() },
  "edit.paste": { run: () => terminalInput.pasteToTerminal() },
  "edit.selectAll": { run: () => terminalInput.selectAllVisible() },
};

function runInputAction(id: string): boolean {
  const action = INPUT_ACTIONS[id];
  if (!action || (action.when && !action.when())) return false;
  Promise.resolve(action.run()).catch(logFailure(id));
  return true;
}

function routingContext(runAppAction: (id: string) => boolean, keyOwners: KeyOwnerHistory): KeyRoutingContext {
  return {
    bindings: keybindings,
    mac: isMacPlatform(),
    routingSuspended: () => anyModalOpen.value || [...routingGuards].some((guard) => guard()),
    focusedTerminalId: focusedTerminalId,
    keyOwners,
    paneOpen: (pane) => workspaceOfPane(pane) !== undefined,
    latestFrame: latestFrame,
    hasSelection: () => terminalInput.hasSelection(),
    copySelection: () => void terminalInput.copySelection(),
    pasteToTerminal: (pane) => terminalInput.pasteToTerminal(pane).catch(logFailure("paste")),
    isReconnecting: isReconnecting,
    closeTab: (pane) => void backend.closeTab(pane).catch(() => {}),
    switchToWorkspaceTab: (n) => {
      const tab = tabStoreView.terminals.value[n - 1];
      if (tab) activateTab(tab.id);
    },
    runAction: (id) => runInputAction(id) || runAppAction(id),
    focusTerminalInput: () => terminalInput.focusTerminalInput(),
    clearSelection: () => terminalInput.clearSelection(),
    writeKey: (pane: number, wire: KeyEventWire) => void backend.writeKey(pane, wire).catch(logFailure("write_key")),
  };
}

/** The native Edit menu acts on a focused text field, else on the terminal. */
export function onEditMenu(command: "copy" | "paste" | "selectAll"): void {
  const field = document.activeElement;
  if (isTextField(field)) {
    if (command === "copy") void copyFromField(field);
    else if (command === "paste") void pasteIntoField(field);
    else selectAllInField(field);
    return;
  }
  if (command === "copy") void terminalInput.copySelection();
  else if (command === "paste") terminalInput.pasteToTerminal().catch(logFailure("paste"));
  else terminalInput.selectAllVisible();
}

/**
 * The window's keyboard, paste and text-field menu listeners; returns their remover. Every pointer press
 * notes, before anything handles it, who had the keyboard, for the keys pressed before it that arrive after.
 */
export function installWindowInput(runAppAction: (id: string) => boolean, target: Window = window): () => void {
  const keyOwners = createKeyOwnerHistory();
  const ctx = routingContext(runAppAction, keyOwners);
  const onPointerDown = (e: PointerEvent) => keyOwners.notePress(e.timeStamp, keyOwnerNow(ctx, document.activeElement));
  const onKeydown = (e: KeyboardEvent) => routeKeydown(e, ctx);
  const onKeyup = (e: KeyboardEvent) => routeKeyup(e, ctx);
  const onPaste = (e: ClipboardEvent) => {
    if (!ctx.routingSuspended()) terminalInput.onWindowPaste(e);
  };
  const onFieldMenu = (e: MouseEvent) => {
    if (isTextField(e.target)) textFieldMenu(e, e.target);
  };
  // A dialog gives the focus back where it was; when that is gone, the terminal takes it.
  const stopWatchingModals = onAllModalsClosed(() => {
    if (document.activeElement === null || document.activeElement === document.body) terminalInput.focusTerminalInput();
  });
  target.addEventListener("pointerdown", onPointerDown, true);
  target.addEventListener("keydown", onKeydown);
  target.addEventListener("keyup", onKeyup);
  target.addEventListener("paste", onPaste);
  target.addEventListener("contextmenu", onFieldMenu, true);
  return () => {
    stopWatchingModals();
    target.removeEventListener("pointerdown", onPointerDown, true);
    target.removeEventListener("keydown", onKeydown);
    target.removeEventListener("keyup", onKeyup);
    target.removeEventListener("paste", onPaste);
    target.removeEventListener("contextmenu", onFieldMenu, true);
  };
}
