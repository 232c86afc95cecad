// The window-level operations and event reactions of the page shell. The App
// component wires them to the window; they live here so they can be driven
// without mounting anything.

import { ref } from "vue";
import * as backend from "../backend/commandClient";
import { readCells } from "../backend/renderFrameText";
import type {
  ActivateBlankEvent,
  PortForwardErrorEvent,
  RenderFrame,
  ScrollKindWire,
  SshConnectedEvent,
  SshReconnectingEvent,
  TerminalExitEvent,
  WindowBootstrap,
} from "../backend/wireTypes";
import type { PanelDescriptor, PanelKind, SplitDir } from "../layout/tree";
import { storeFrame } from "../stores/tabs/frameIntake";
import { adoptTabs, openPanelTab, openTerminalTab } from "../stores/tabs/openTabs";
import { latestFrame } from "../stores/tabs/paneFrames";
import { mergeTabInto } from "../stores/tabs/paneMoves";
import { firstTerminalPane, focusedTerminalId, isHostInUse, isSshPane, sshPanesOfHost } from "../stores/tabs/paneQueries";
import { handleTerminalExit } from "../stores/tabs/paneRemoval";
import { openPanelInActiveTab } from "../stores/tabs/panelPanes";
import { clearReconnecting, markReconnecting } from "../stores/tabs/reconnectMarks";
import { activateTab } from "../stores/tabs/tabList";
import { tabStoreView } from "../stores/tabs/tabStoreView";
import { showToast } from "../stores/toasts";
import { uiPrefs } from "../stores/uiPrefs";
import { moveTabOut } from "../crossWindow/crossWindowDrag";
import { openPalette } from "../palette/paletteState";
import { dropPanelsOfFailedConnect, noteHostConnected } from "../ssh/failedConnects";
import { connectError, hostKeyMismatch, onHostConnected } from "../ssh/sshDialogState";
import { hitTestPaneDrop } from "../terminal/surface";
import { closeWindowIfNoTabs, requestCloseTab } from "./closeGuards";
import { terminalHost } from "./terminalHost";

/** How long an SSH pane's exit waits for a connect error before the window may close. */
export const SSH_EXIT_CLOSE_DELAY_MS = 200;

const appState = {
  /** Set once moved-in tabs or a panel activation arrived; from then on ensureTerminal does nothing. */
  attached: ref(false),
  ensuring: ref(false),
};

/** Moved-in tabs or a panel activation arrived: this window no longer opens a terminal of its own. */
export function markAttached(): void {
  appState.attached.value = true;
}

function hasWorkspaceTab(): boolean {
  return tabStoreView.terminals.value.length > 0;
}

export async function focusedTerminalCwd(): Promise<string | undefined> {
  const pane = focusedTerminalId() ?? firstTerminalPane(tabStoreView.activeId.value);
  if (pane === null) return undefined;
  const cwd = await backend.terminalCwd(pane).catch(() => null);
  return cwd ?? undefined;
}

/** Spawns a terminal sized to fill the terminal area, in a new tab. */
function openSizedTerminalTab(cwd?: string): Promise<number> {
  const host = terminalHost();
  const { cols, rows } = host.hostGridSize();
  const cell = host.cellMetrics();
  return openTerminalTab(
    cols,
    rows,
    Math.round(cell.cellWidthPx * cell.dpr),
    Math.round(cell.cellHeightPx * cell.dpr),
    cwd,
  );
}

/** A new terminal tab, in the folder when one is given. */
export async function newTerminalTabIn(cwd?: string): Promise<number> {
  const tab = await openSizedTerminalTab(cwd);
  terminalHost().focusTerminalInput();
  return tab;
}

export async function requestNewTab(withCwd: boolean): Promise<number> {
  return newTerminalTabIn(withCwd ? await focusedTerminalCwd() : undefined);
}

/** A new terminal dropped onto the terminal area: it splits the pane under the point. */
export async function newTabIntoPane(x: number, y: number, withCwd: boolean): Promise<void> {
  const zone = hitTestPaneDrop(x, y, null);
  const tab = await openSizedTerminalTab(withCwd ? await focusedTerminalCwd() : undefined);
  if (zone) mergeTabInto(tab, zone.slotId, zone.targetPaneTabId, zone.dir, zone.placeDraggedFirst);
  terminalHost().focusTerminalInput();
}

/** A new terminal dragged out of the window: it opens in the window under the point, or a new one. */
export async function newTabToWindow(screenX: number, screenY: number, withCwd: boolean): Promise<void> {
  const tab = await openSizedTerminalTab(withCwd ? await focusedTerminalCwd() : undefined);
  await moveTabOut(tab, screenX, screenY);
}

export async function ensureTerminal(): Promise<void> {
  if (appState.attached.value || appState.ensuring.value || hasWorkspaceTab()) return;
  appState.ensuring.value = true;
  try {
    await requestNewTab(false);
    if (uiPrefs.startup_view === "home") activateTab(0);
  } catch (err) {
    // A failed spawn adds no tab and the window stays on Home; only the log says why.
    console.error("new terminal failed:", err);
  } finally {
    appState.ensuring.value = false;
  }
}

function activeIsWorkspace(): boolean {
  return tabStoreView.active.value?.kind === "workspace";
}

/** Opens a terminal (in cwd when given) beside the focused pane, or the tab's first terminal, of the active workspace tab. */
export async function splitActive(dir: SplitDir | "auto", cwd?: string): Promise<void> {
  if (!activeIsWorkspace()) return;
  const target = tabStoreView.activeId.value;
  const anchor = focusedTerminalId() ?? firstTerminalPane(target);
  const resolved: SplitDir = dir !== "auto" ? dir : anchor === null ? "h" : terminalHost().autoSplitDirection(anchor);
  const created = await openSizedTerminalTab(cwd);
  if (anchor !== null) mergeTabInto(created, target, anchor, resolved, false);
  terminalHost().focusTerminalInput();
}

/** Opens a terminal in the pane's working directory beside it in the active workspace tab. */
export async function splitBesidePane(pane: number, dir: SplitDir, placeFirst: boolean): Promise<void> {
  if (!activeIsWorkspace()) return;
  const target = tabStoreView.activeId.value;
  const cwd = (await backend.terminalCwd(pane).catch(() => null)) ?? undefined;
  const created = await openSizedTerminalTab(cwd);
  mergeTabInto(created, target, pane, dir, placeFirst);
  terminalHost().focusTerminalInput();
}

export function scrollFocusedPane(kind: Exclude<ScrollKindWire["kind"], "delta">): void {
  const pane = focusedTerminalId();
  if (pane === null) return;
  backend.scrollTab(pane, { kind }).catch((err) => console.error("scroll failed:", err));
}

// Event reactions.

export function onRender(frame: RenderFrame): void {
  storeFrame(frame);
  terminalHost().setBodyBackground(frame.default_bg);
  backend.ackRender(frame.tab_id, frame.generation);
  // Its cells are read while the page waits for the animation frame, unless a newer frame
  // has replaced it by then: the draw finds them read.
  setTimeout(() => {
    if (latestFrame(frame.tab_id) === frame) readCells(frame);
  }, 0);
}

export function onTerminalExit(event: TerminalExitEvent): void {
  const wasSsh = isSshPane(event.tab_id);
  dropPanelsOfFailedConnect(event.tab_id);
  handleTerminalExit(event);
  // A connection error on display closes the window itself once the user has read it; a
  // changed-key warning is left for the user to read.
  const dialogShown = () => connectError.value !== null || hostKeyMismatch.value !== null;
  if (wasSsh) setTimeout(() => !dialogShown() && closeWindowIfNoTabs(), SSH_EXIT_CLOSE_DELAY_MS);
  else closeWindowIfNoTabs();
}

export function onActivateBlank(event: ActivateBlankEvent): void {
  if (event.panel) {
    markAttached();
    const desc = (event.panel_desc as PanelDescriptor | null | undefined) ?? { kind: event.panel as PanelKind };
    openPanelTab(desc, event.panel_title ?? undefined);
    return;
  }
  void ensureTerminal();
}

export function onSshReconnecting(event: SshReconnectingEvent): void {
  const panes = sshPanesOfHost(event.host_id);
  for (const pane of panes) markReconnecting(pane);
  if (panes.length === 0 && isHostInUse(event.host_id)) {
    showToast({ kind: "error", host: event.host_label, title: "Connection lost", detail: "Reconnecting…" }, 8000);
  }
}

export function onSshConnected(event: SshConnectedEvent): void {
  onHostConnected(event);
  noteHostConnected(event.host_id);
  for (const pane of sshPanesOfHost(event.host_id)) clearReconnecting(pane);
}

export function onPortForwardError(event: PortForwardErrorEvent): void {
  console.error(`[ssh] port-forward error tab=${event.tab_id} host=${event.host_id}: ${event.message}`);
}

export async function applyBootstrap(boot: WindowBootstrap): Promise<void> {
  if (boot.mode === "reserve") return;
  if (boot.tabs.length === 0) {
    await ensureTerminal();
    return;
  }
  adoptTabs(boot.tabs);
  terminalHost().relayout(tabStoreView.activeId.value);
  if (uiPrefs.startup_view === "home") activateTab(0);
  else terminalHost().focusTerminalInput();
}

// Key-binding actions the App runs itself; the binding table decides which chord means which.

interface AppAction {
  when?: () => boolean;
  run: () => unknown;
}

const scrollAction = (kind: Exclude<ScrollKindWire["kind"], "delta">): AppAction => ({
  run: () => scrollFocusedPane(kind),
});

const APP_ACTIONS: Record<string, AppAction> = {
  "palette.open": { run: openPalette },
  "tab.new": { run: () => requestNewTab(false) },
  "window.new": { run: () => backend.openNewWindow() },
  "tab.close": {
    run: () => {
      const active = tabStoreView.active.value;
      if (active) return requestCloseTab(active);
    },
  },
  "layout.split.right": { when: activeIsWorkspace, run: () => splitActive("h") },
  "layout.split.down": { when: activeIsWorkspace, run: () => splitActive("v") },
  "layout.split.auto": { when: activeIsWorkspace, run: () => splitActive("auto") },
  "panel.files": { when: activeIsWorkspace, run: () => openPanelInActiveTab("files") },
  "panel.git": { when: activeIsWorkspace, run: () => openPanelInActiveTab("git") },
  "scroll.lineUp": scrollAction("line_up"),
  "scroll.lineDown": scrollAction("line_down"),
  "scroll.top": scrollAction("top"),
  "scroll.bottom": scrollAction("bottom"),
  "scroll.pageUp": scrollAction("page_up"),
  "scroll.pageDown": scrollAction("page_down"),
};

/** Runs the action when this App knows it and its condition holds; true when it ran. */
export function runAppAction(actionId: string): boolean {
  const action = APP_ACTIONS[actionId];
  if (!action || (action.when && !action.when())) return false;
  Promise.resolve(action.run()).catch((err) => console.error(`${actionId} failed:`, err));
  return true;
}
