// Shapes of what travels between the page and the backend. Fields inside
// objects are snake_case, as the backend writes and reads them.

export type TabId = number;

export interface Theme {
  background: string;
  foreground: string;
  cursor: string;
  palette: string[];
}

export type StartupView = "terminal" | "home";

export interface UiPrefs {
  toast_notifications: boolean;
  notification_sounds: boolean;
  notification_sounds_background_only: boolean;
  confirm_close_running: boolean;
  show_hidden_files: boolean;
  show_size: boolean;
  show_changed_date: boolean;
  show_created_date: boolean;
  auto_open_update_dialog: boolean;
  startup_view: StartupView;
}

export interface TerminalPrefs {
  font_family: string;
  font_size: number;
  line_height: number;
  shell: string | null;
  login_shell: boolean;
  scrollback_lines: number;
}

export interface Config extends TerminalPrefs {
  theme: Theme;
  ui: UiPrefs;
  keybindings: Record<string, string>;
}

export interface TabInfo {
  id: TabId;
  title: string;
  kind: "terminal" | "ssh";
  host_id: number | null;
  host_label: string | null;
  disable_sftp: boolean | null;
  disable_ssh: boolean | null;
}

export interface WindowBootstrap {
  mode: "normal" | "reserve";
  tabs: TabInfo[];
}

export interface DragTarget {
  label: string;
  x: number;
  y: number;
  w: number;
  h: number;
  content_x: number;
  content_y: number;
}

export interface ForegroundProcess {
  pid: number;
  name: string;
}

export interface KeyEventWire {
  code: string;
  action: "press" | "repeat" | "release";
  utf8: string | null;
  unshifted_codepoint: number;
  shift: boolean;
  ctrl: boolean;
  alt: boolean;
  super_key: boolean;
  caps_lock: boolean;
  num_lock: boolean;
}

export interface MouseEventWire {
  action: "press" | "release" | "motion";
  button: number;
  col: number;
  row: number;
  shift: boolean;
  ctrl: boolean;
  alt: boolean;
  meta: boolean;
}

export type ScrollKindWire =
  | { kind: "top" }
  | { kind: "bottom" }
  | { kind: "line_up" }
  | { kind: "line_down" }
  | { kind: "page_up" }
  | { kind: "page_down" }
  | { kind: "delta"; delta: number };

export interface RenderCell {
  ch: number;
  fg: number;
  bg: number;
  flags: number;
  /** The whole grapheme cluster, only on cells whose cluster has more than one code point. */
  text?: string;
}

export interface RenderCursor {
  x: number;
  y: number;
  visible: boolean;
  style: number;
  blinking: boolean;
}

export interface LinkSpan {
  row: number;
  c0: number;
  c1: number;
  link: number;
}

export interface RenderFrame {
  tab_id: TabId;
  cols: number;
  rows: number;
  default_fg: number;
  default_bg: number;
  cells: RenderCell[];
  cursor: RenderCursor | null;
  generation: number;
  title: string;
  viewport_top: number;
  scrollback_total: number;
  kitty_flags: number;
  mouse_tracking: boolean;
  links: string[];
  link_spans: LinkSpan[];
}

export interface TerminalExitEvent {
  tab_id: TabId;
  status: number | null;
}

export interface TerminalNotificationEvent {
  tab_id: TabId;
  source: string;
  title: string;
  body: string;
}

export interface ActivateBlankEvent {
  panel?: string | null;
  panel_desc?: unknown;
  panel_title?: string | null;
}

export interface TabsAttachedEvent {
  tabs: TabInfo[];
  payload: unknown;
}

export type SshAuthConfig =
  | { kind: "password"; password: string }
  | { kind: "key"; private_key: string; passphrase: string | null }
  | { kind: "agent" };

export type SshForwardKind = "local" | "remote" | "dynamic";

export interface SshForwardConfig {
  id: number;
  kind: SshForwardKind;
  bind_host: string;
  bind_port: number;
  target_host: string | null;
  target_port: number | null;
}

export interface SshConnectConfig {
  host_id: number;
  label: string;
  hostname: string;
  port: number;
  username: string;
  auth: SshAuthConfig;
  forwards: SshForwardConfig[];
  disable_sftp: boolean;
  disable_ssh: boolean;
  stored_fingerprint: string | null;
}

export interface KeyInspection {
  valid: boolean;
  encrypted: boolean;
  error: string | null;
}

export interface HostKeyFirstConnectEvent {
  tab_id: TabId;
  host_id: number;
  fingerprint: string;
  algorithm: string;
}

export interface HostKeyMismatchEvent {
  tab_id: TabId;
  host_id: number;
  stored_fp: string;
  received_fp: string;
  algorithm: string;
}

export interface SshConnectErrorEvent {
  tab_id: TabId;
  host_id: number;
  host_label: string;
  hostname: string;
  message: string;
  kind: "auth" | "connect" | "channel" | "other";
}

export interface SshConnectedEvent {
  tab_id: TabId;
  host_id: number;
  host_label: string;
}

export type SshReconnectingEvent = SshConnectedEvent;

export interface PortForwardErrorEvent {
  tab_id: TabId;
  host_id: number;
  forward_id: number | null;
  message: string;
}

export interface SftpAvailabilityEvent {
  tab_id: number;
  available: boolean;
  /** Unavailable: why the session could not open, when the backend knows. */
  reason?: string;
}

export interface TransferProgressEvent {
  tab_id: number;
  transfer_id: number;
  transferred: number;
  total?: number | null;
  done: boolean;
  error?: string | null;
}

export interface SftpEntry {
  name: string;
  path: string;
  is_dir: boolean;
  is_symlink: boolean;
  size: number;
  mtime?: number | null;
  mode?: number | null;
}

export interface LocalEntry {
  name: string;
  path: string;
  is_dir: boolean;
  is_symlink: boolean;
  size: number;
  mtime?: number | null;
  created?: number | null;
}

export interface LocalListing {
  path: string;
  parent: string | null;
  entries: LocalEntry[];
}

export interface LocalDrive {
  name: string;
  path: string;
}

export interface GitFileEntry {
  path: string;
  orig_path: string | null;
  status: string;
}

export type GitStatus =
  | { kind: "git_missing" }
  | { kind: "not_a_repo" }
  | {
      kind: "repo";
      root: string;
      branch: string | null;
      detached_at: string | null;
      upstream: string | null;
      ahead: number;
      behind: number;
      staged: GitFileEntry[];
      unstaged: GitFileEntry[];
    };

export interface GitBranch {
  name: string;
  current: boolean;
}

export interface GitCommit {
  hash: string;
  author: string;
  time: number;
  subject: string;
}

export interface VaultUnlock {
  snapshot_path: string;
  /** The vault had to start afresh: every stored secret is lost. */
  was_quarantined: boolean;
}

export interface BackupImportResult {
  encrypted: boolean;
  has_secrets: boolean;
  /** The backup holds a vault but not its key: its secrets may not open. */
  vault_without_key: boolean;
}

export interface WebdavParams {
  url: string;
  username: string;
  password: string;
}

export interface WebdavPullResult {
  not_modified: boolean;
  data: string | null;
  etag: string | null;
}
