// Typed wrappers over the backend commands and the events addressed to this
// window. Each wrapper only reshapes arguments: top-level keys camelCase,
// fields inside structured arguments snake_case. Failures pass through as the
// backend's error text unless a wrapper says otherwise.

import type { Unlisten } from "../shell";
import { call, run } from "./invokeCommand";
import { listenOwnWindow, listenOwnWindowText } from "./listenOwnWindow";
import { currentWindowLabel } from "./pageWindow";
import { frameFromText } from "./renderFrameText";
import type {
  ActivateBlankEvent,
  BackupImportResult,
  Config,
  DragTarget,
  ForegroundProcess,
  GitBranch,
  GitCommit,
  GitStatus,
  HostKeyFirstConnectEvent,
  HostKeyMismatchEvent,
  KeyEventWire,
  KeyInspection,
  LocalDrive,
  LocalListing,
  MouseEventWire,
  PortForwardErrorEvent,
  RenderFrame,
  ScrollKindWire,
  SftpAvailabilityEvent,
  SftpEntry,
  SshConnectConfig,
  SshConnectErrorEvent,
  SshConnectedEvent,
  SshReconnectingEvent,
  TabId,
  TabsAttachedEvent,
  TerminalExitEvent,
  TerminalNotificationEvent,
  TerminalPrefs,
  Theme,
  TransferProgressEvent,
  UiPrefs,
  WebdavParams,
  WebdavPullResult,
  WindowBootstrap,
} from "./wireTypes";

export { BACKUP_ENCRYPTED_NEEDS_PASSPHRASE, SYNC_CONFLICT, isBackupNeedsPassphrase, isSyncConflict } from "./errorMarkers";
export { closeCurrentWindow, currentWindowLabel } from "./pageWindow";

const utf8 = new TextEncoder();

function utf8Bytes(text: string): number[] {
  return Array.from(utf8.encode(text));
}

export interface SpawnRequest {
  cols: number;
  rows: number;
  cellWidthPx: number;
  cellHeightPx: number;
  cwd?: string;
}

export interface SshSpawnRequest {
  config: SshConnectConfig;
  cols: number;
  rows: number;
  cellWidthPx: number;
  cellHeightPx: number;
}

export interface TearOffRequest {
  screenX: number;
  screenY: number;
  width: number;
  height: number;
}

export interface AttachRequest {
  tabIds: TabId[];
  targetLabel: string;
  payload: unknown;
}

export interface SelectionRange {
  startCol: number;
  startRow: number;
  endCol: number;
  endRow: number;
}

// Terminal tabs.

export function spawnTab(req: SpawnRequest): Promise<TabId> {
  const args: Record<string, unknown> = {
    cols: req.cols,
    rows: req.rows,
    cell_width_px: req.cellWidthPx,
    cell_height_px: req.cellHeightPx,
  };
  if (req.cwd !== undefined) args.cwd = req.cwd;
  return call<TabId>("spawn_tab", { args });
}

export const closeTab = (tabId: TabId) => run("close_tab", { tabId });
export const forgetTab = (tabId: TabId) => run("forget_tab", { tabId });
export const tabForegroundProcess = (tabId: TabId) =>
  call<ForegroundProcess | null>("tab_foreground_process", { tabId });
export const writeInput = (tabId: TabId, bytes: ArrayLike<number>) =>
  run("write_input", { tabId, bytes: Array.from(bytes) });
export const writeKey = (tabId: TabId, event: KeyEventWire) => run("write_key", { tabId, event });
export const writePaste = (tabId: TabId, text: string) => run("write_paste", { tabId, bytes: utf8Bytes(text) });
export const resizeTab = (tabId: TabId, cols: number, rows: number, cellWidthPx: number, cellHeightPx: number) =>
  run("resize_tab", { tabId, cols, rows, cellWidthPx, cellHeightPx });
export const scrollTab = (tabId: TabId, kind: ScrollKindWire) => run("scroll_tab", { tabId, kind });
export const wheelScroll = (tabId: TabId, rows: number, col: number, row: number) =>
  run("wheel_scroll", { tabId, rows, col, row });
export const writeMouse = (tabId: TabId, ev: MouseEventWire) => run("write_mouse", { tabId, ev });
export const copySelectionText = (tabId: TabId, range: SelectionRange) =>
  call<string>("copy_selection_text", { tabId, ...range });
export const terminalCwd = (tabId: TabId) => call<string | null>("terminal_cwd", { tabId });

/** Sent without waiting: a lost acknowledgement only slows the backend's pacing. */
export function ackRender(tabId: TabId, generation: number): void {
  call<unknown>("ack_render", { tabId, generation }).catch(() => {});
}

export function connectSshHost(req: SshSpawnRequest): Promise<TabId> {
  return call<TabId>("connect_ssh_host", {
    args: {
      config: req.config,
      cols: req.cols,
      rows: req.rows,
      cell_width_px: req.cellWidthPx,
      cell_height_px: req.cellHeightPx,
    },
  });
}

// Configuration and windows.

export const getConfig = () => call<Config>("get_config");
export const defaultTerminalConfig = () => call<Config>("default_terminal_config");
export const fullDiskAccessGranted = () => call<boolean>("full_disk_access_granted");
export const openFullDiskAccessSettings = () => run("open_full_disk_access_settings");
export const setTheme = (theme: Theme) => run("set_theme", { theme });
export const setUiPrefs = (ui: UiPrefs) => run("set_ui_prefs", { ui });
export const setKeybindings = (keybindings: Record<string, string>) => run("set_keybindings", { keybindings });
export const setTerminalPrefs = (prefs: TerminalPrefs) => run("set_terminal_prefs", { prefs });

/** Never fails: closing the window goes on even when the backend could not be told. */
export async function prepareWindowClose(): Promise<void> {
  try {
    await run("prepare_window_close", { label: currentWindowLabel() });
  } catch (err) {
    console.warn("prepare_window_close failed:", err);
  }
}

export const attachTabs = (req: AttachRequest) =>
  run("attach_tabs", { args: { tab_ids: req.tabIds, target_label: req.targetLabel, payload: req.payload } });
export const tearOffWindow = (req: TearOffRequest) =>
  call<string>("tear_off_window", {
    args: { screen_x: req.screenX, screen_y: req.screenY, width: req.width, height: req.height },
  });
export const bootstrapWindow = (label: string) => call<WindowBootstrap>("bootstrap_window", { label });
export const openNewWindow = () => run("open_new_window");
export const openPanelWindow = (kind: "files" | "git", desc: unknown = null, title: string | null = null) =>
  run("open_panel_window", { kind, desc, title });
export const windowAtScreenPoint = (x: number, y: number, exclude: string) =>
  call<string | null>("window_at_screen_point", { x, y, exclude });
export const windowDragTargets = (exclude: string) => call<DragTarget[]>("window_drag_targets", { exclude });
/** Closes every window but `currentLabel`, this page's own, before an update installs. */
export const prepareForUpdate = (currentLabel: string) => run("prepare_for_update", { currentLabel });

// Diagnostics.

/** One line of the page's console for the backend's standard error. */
export const frontendLog = (level: string, message: string) => run("frontend_log", { level, message });

// SSH and SFTP consumers.

export const sftpAcquire = (config: SshConnectConfig) => call<number>("sftp_acquire", { config });
export const sftpRelease = (consumerId: number) => run("sftp_release", { consumerId });
export const inspectSshKey = (privateKey: string) => call<KeyInspection>("inspect_ssh_key", { privateKey });
/** The fingerprint names the key the user was shown; the backend refuses an answer about another one. */
export const sshConfirmHostKey = (hostId: number, accept: boolean, fingerprint: string) =>
  run("ssh_confirm_host_key", { hostId, accept, fingerprint });

// Remote files (tabId is the SFTP consumer id), local files and git.

export const sftpListDir = (tabId: number, path: string) => call<SftpEntry[]>("sftp_list_dir", { tabId, path });
export const sftpRealpath = (tabId: number, path: string) => call<string>("sftp_realpath", { tabId, path });
export const sftpMkdir = (tabId: number, path: string) => run("sftp_mkdir", { tabId, path });
export const sftpRename = (tabId: number, from: string, to: string) => run("sftp_rename", { tabId, from, to });
export const sftpRemove = (tabId: number, path: string, isDir: boolean, transferId: number) =>
  run("sftp_remove", { tabId, path, isDir, transferId });
export const sftpDownload = (tabId: number, remote: string, local: string, transferId: number) =>
  run("sftp_download", { tabId, remote, local, transferId });
export const sftpUpload = (tabId: number, local: string, remote: string, transferId: number) =>
  run("sftp_upload", { tabId, local, remote, transferId });
export const sftpRelay = (srcTab: number, srcPath: string, dstTab: number, dstPath: string, transferId: number) =>
  run("sftp_relay", { srcTab, srcPath, dstTab, dstPath, transferId });

export const localHomeDir = () => call<string>("local_home_dir");
export const localDrives = () => call<LocalDrive[]>("local_drives");
export const listLocalDir = (path: string) => call<LocalListing>("list_local_dir", { path });
export const localMkdir = (path: string) => run("local_mkdir", { path });
export const localRename = (from: string, to: string) => run("local_rename", { from, to });
export const localRemove = (path: string, isDir: boolean) => run("local_remove", { path, isDir });
export const localReveal = (path: string) => run("local_reveal", { path });
export const localOpen = (path: string) => run("local_open", { path });

export const gitStatus = (dir: string) => call<GitStatus>("git_status", { dir });
export const gitStage = (repo: string, paths: string[]) => run("git_stage", { repo, paths });
export const gitUnstage = (repo: string, paths: string[]) => run("git_unstage", { repo, paths });
export const gitCommitChanges = (repo: string, message: string) =>
  call<unknown>("git_commit_changes", { repo, message });
export const gitDiffFile = (repo: string, path: string, staged: boolean, untracked: boolean) =>
  call<string>("git_diff_file", { repo, path, staged, untracked });
export const gitBranches = (repo: string) => call<GitBranch[]>("git_branches", { repo });
export const gitSwitchBranch = (repo: string, name: string) => run("git_switch_branch", { repo, name });
export const gitCreateBranch = (repo: string, name: string) => run("git_create_branch", { repo, name });
export const gitLog = (repo: string, limit: number) => call<GitCommit[]>("git_log", { repo, limit });

// Backup and sync.

export const exportBackup = (path: string, passphrase: string | null = null) =>
  run("export_backup", { path, passphrase });
export const importBackup = (path: string, passphrase: string | null = null) =>
  call<BackupImportResult>("import_backup", { path, passphrase });
export const syncWebdavTest = (params: WebdavParams) => run("sync_webdav_test", { params });
/** The pull's answer, a long document left in the pieces it was handed over in (in order). */
export type PulledDocument = Omit<WebdavPullResult, "data"> & { data: string | readonly string[] | null };
export const syncWebdavPull = (params: WebdavParams, passphrase: string, cachedEtag: string | null) =>
  call<PulledDocument>("sync_webdav_pull", { params, passphrase, cachedEtag }, { textInPieces: true });
export const syncWebdavPush = (params: WebdavParams, passphrase: string, data: string, baseEtag: string | null) =>
  call<string | null>("sync_webdav_push", { params, passphrase, data, baseEtag });

// Events addressed to this window.

type Subscribe<T> = (callback: (payload: T) => void) => Promise<Unlisten>;

function subscription<T>(event: string): Subscribe<T> {
  return (callback) => listenOwnWindow<T>(event, callback);
}

function payloadless(event: string): (callback: () => void) => Promise<Unlisten> {
  return (callback) => listenOwnWindow<unknown>(event, () => callback());
}

// A frame is read from its text, its cells only once they are read (renderFrameText).
export const onTerminalRender = (callback: (frame: RenderFrame) => void): Promise<Unlisten> =>
  listenOwnWindowText("terminal:render", (text) => callback(frameFromText(text)));
export const onTerminalExit = subscription<TerminalExitEvent>("terminal:exit");
export const onTerminalNotification = subscription<TerminalNotificationEvent>("terminal:notification");
export const onMenuCopy = payloadless("menu:copy");
export const onMenuPaste = payloadless("menu:paste");
export const onMenuSelectAll = payloadless("menu:selectAll");
export const onWindowActivateBlank: Subscribe<ActivateBlankEvent> = (callback) =>
  listenOwnWindow<ActivateBlankEvent | null>("window:activate-blank", (p) => callback(p ?? {}));
export const onWindowTabsAttached = subscription<TabsAttachedEvent>("window:tabs_attached");
export const onSshHostKeyFirstConnect = subscription<HostKeyFirstConnectEvent>("ssh:host_key_first_connect");
export const onSshHostKeyMismatch = subscription<HostKeyMismatchEvent>("ssh:host_key_mismatch");
export const onSshConnectError = subscription<SshConnectErrorEvent>("ssh:connect_error");
export const onSshConnected = subscription<SshConnectedEvent>("ssh:connected");
export const onSshReconnecting = subscription<SshReconnectingEvent>("ssh:reconnecting");
export const onSshPortForwardError = subscription<PortForwardErrorEvent>("ssh:port_forward_error");
export const onSftpAvailability = subscription<SftpAvailabilityEvent>("sftp:availability");
export const onSftpTransferProgress = subscription<TransferProgressEvent>("sftp:transfer_progress");
