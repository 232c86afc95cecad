import { afterEach, beforeEach, describe, expect, it } from "vitest";
import * as client from "../src/backend/commandClient";
import type { SshConnectConfig } from "../src/backend/wireTypes";
import { setShell } from "../src/shell";
import { FakeShell, flush } from "./support/fakeShell";

const sshConfig: SshConnectConfig = {
  host_id: 7,
  label: "box",
  hostname: "box.example",
  port: 22,
  username: "me",
  auth: { kind: "agent" },
  forwards: [],
  disable_sftp: false,
  disable_ssh: false,
  stored_fingerprint: null,
};
const params = { url: "https://dav.example/", username: "u", password: "p" };
const key = {
  code: "KeyA", action: "press", utf8: "a", unshifted_codepoint: 97,
  shift: false, ctrl: false, alt: false, super_key: false, caps_lock: false, num_lock: false,
} as const;
const mouse = { action: "press", button: 0, col: 1, row: 2, shift: false, ctrl: false, alt: false, meta: false } as const;

// operation → exact command name and argument object on the wire
const table: [string, () => Promise<unknown> | void, string, Record<string, unknown>][] = [
  ["spawnTab with cwd", () => client.spawnTab({ cols: 80, rows: 24, cellWidthPx: 9, cellHeightPx: 18, cwd: "/tmp" }),
    "spawn_tab", { args: { cols: 80, rows: 24, cell_width_px: 9, cell_height_px: 18, cwd: "/tmp" } }],
  ["spawnTab without cwd", () => client.spawnTab({ cols: 80, rows: 24, cellWidthPx: 9, cellHeightPx: 18 }),
    "spawn_tab", { args: { cols: 80, rows: 24, cell_width_px: 9, cell_height_px: 18 } }],
  ["closeTab", () => client.closeTab(3), "close_tab", { tabId: 3 }],
  ["forgetTab", () => client.forgetTab(3), "forget_tab", { tabId: 3 }],
  ["tabForegroundProcess", () => client.tabForegroundProcess(3), "tab_foreground_process", { tabId: 3 }],
  ["writeInput", () => client.writeInput(3, new Uint8Array([3, 255])), "write_input", { tabId: 3, bytes: [3, 255] }],
  ["writeKey", () => client.writeKey(3, key), "write_key", { tabId: 3, event: key }],
  ["writePaste empty", () => client.writePaste(3, ""), "write_paste", { tabId: 3, bytes: [] }],
  ["writePaste non-ASCII", () => client.writePaste(3, "é€"), "write_paste", { tabId: 3, bytes: [0xc3, 0xa9, 0xe2, 0x82, 0xac] }],
  ["resizeTab", () => client.resizeTab(3, 80, 24, 9, 18), "resize_tab", { tabId: 3, cols: 80, rows: 24, cellWidthPx: 9, cellHeightPx: 18 }],
  ["scrollTab", () => client.scrollTab(3, { kind: "delta", delta: -2 }), "scroll_tab", { tabId: 3, kind: { kind: "delta", delta: -2 } }],
  ["wheelScroll", () => client.wheelScroll(3, -4, 5, 6), "wheel_scroll", { tabId: 3, rows: -4, col: 5, row: 6 }],
  ["writeMouse", () => client.writeMouse(3, mouse), "write_mouse", { tabId: 3, ev: mouse }],
  ["copySelectionText", () => client.copySelectionText(3, { startCol: 1, startRow: 2, endCol: 3, endRow: 4 }),
    "copy_selection_text", { tabId: 3, startCol: 1, startRow: 2, endCol: 3, endRow: 4 }],
  ["ackRender", () => client.ackRender(3, 12), "ack_render", { tabId: 3, generation: 12 }],
  ["terminalCwd", () => client.terminalCwd(3), "terminal_cwd", { tabId: 3 }],
  ["connectSshHost", () => client.connectSshHost({ config: sshConfig, cols: 80, rows: 24, cellWidthPx: 9, cellHeightPx: 18 }),
    "connect_ssh_host", { args: { config: sshConfig, cols: 80, rows: 24, cell_width_px: 9, cell_height_px: 18 } }],
  ["getConfig", () => client.getConfig(), "get_config", {}],
  ["defaultTerminalConfig", () => client.defaultTerminalConfig(), "default_terminal_config", {}],
  ["fullDiskAccessGranted", () => client.fullDiskAccessGranted(), "full_disk_access_granted", {}],
  ["openFullDiskAccessSettings", () => client.openFullDiskAccessSettings(), "open_full_disk_access_settings", {}],
  ["setTheme", () => client.setTheme({ background: "#000", foreground: "#fff", cursor: "#fff", palette: [] }),
    "set_theme", { theme: { background: "#000", foreground: "#fff", cursor: "#fff", palette: [] } }],
  ["setKeybindings", () => client.setKeybindings({ "tab.new": "Ctrl+Shift+T" }), "set_keybindings", { keybindings: { "tab.new": "Ctrl+Shift+T" } }],
  ["setTerminalPrefs", () => client.setTerminalPrefs({ font_family: "x", font_size: 13, line_height: 1.2, shell: null, login_shell: true, scrollback_lines: 10 }),
    "set_terminal_prefs", { prefs: { font_family: "x", font_size: 13, line_height: 1.2, shell: null, login_shell: true, scrollback_lines: 10 } }],
  ["prepareWindowClose", () => client.prepareWindowClose(), "prepare_window_close", { label: "window-4" }],
  ["attachTabs", () => client.attachTabs({ tabIds: [1, 2], targetLabel: "main", payload: { x: 1 } }),
    "attach_tabs", { args: { tab_ids: [1, 2], target_label: "main", payload: { x: 1 } } }],
  ["tearOffWindow", () => client.tearOffWindow({ screenX: 10, screenY: 20, width: 300, height: 200 }),
    "tear_off_window", { args: { screen_x: 10, screen_y: 20, width: 300, height: 200 } }],
  ["bootstrapWindow", () => client.bootstrapWindow("window-4"), "bootstrap_window", { label: "window-4" }],
  ["openNewWindow", () => client.openNewWindow(), "open_new_window", {}],
  ["openPanelWindow kind only", () => client.openPanelWindow("git"), "open_panel_window", { kind: "git", desc: null, title: null }],
  ["openPanelWindow full", () => client.openPanelWindow("files", { kind: "files", seedPath: "/" }, "Files"),
    "open_panel_window", { kind: "files", desc: { kind: "files", seedPath: "/" }, title: "Files" }],
  ["windowAtScreenPoint", () => client.windowAtScreenPoint(1, 2, "main"), "window_at_screen_point", { x: 1, y: 2, exclude: "main" }],
  ["windowDragTargets", () => client.windowDragTargets("main"), "window_drag_targets", { exclude: "main" }],
  ["prepareForUpdate", () => client.prepareForUpdate("window-4"), "prepare_for_update", { currentLabel: "window-4" }],
  ["frontendLog", () => client.frontendLog("warn", "disk low"), "frontend_log", { level: "warn", message: "disk low" }],
  ["sftpAcquire", () => client.sftpAcquire(sshConfig), "sftp_acquire", { config: sshConfig }],
  ["sftpRelease", () => client.sftpRelease(5), "sftp_release", { consumerId: 5 }],
  ["inspectSshKey", () => client.inspectSshKey("KEY"), "inspect_ssh_key", { privateKey: "KEY" }],
  ["sshConfirmHostKey", () => client.sshConfirmHostKey(7, true, "SHA256:k"), "ssh_confirm_host_key", { hostId: 7, accept: true, fingerprint: "SHA256:k" }],
  ["sftpListDir", () => client.sftpListDir(5, "/"), "sftp_list_dir", { tabId: 5, path: "/" }],
  ["sftpRealpath", () => client.sftpRealpath(5, "."), "sftp_realpath", { tabId: 5, path: "." }],
  ["sftpMkdir", () => client.sftpMkdir(5, "/a"), "sftp_mkdir", { tabId: 5, path: "/a" }],
  ["sftpRename", () => client.sftpRename(5, "/a", "/b"), "sftp_rename", { tabId: 5, from: "/a", to: "/b" }],
  ["sftpRemove", () => client.sftpRemove(5, "/a", true, 11), "sftp_remove", { tabId: 5, path: "/a", isDir: true, transferId: 11 }],
  ["sftpDownload", () => client.sftpDownload(5, "/r", "/l", 12), "sftp_download", { tabId: 5, remote: "/r", local: "/l", transferId: 12 }],
  ["sftpUpload", () => client.sftpUpload(5, "/l", "/r", 13), "sftp_upload", { tabId: 5, local: "/l", remote: "/r", transferId: 13 }],
  ["sftpRelay", () => client.sftpRelay(5, "/a", 6, "/b", 14), "sftp_relay", { srcTab: 5, srcPath: "/a", dstTab: 6, dstPath: "/b", transferId: 14 }],
  ["localHomeDir", () => client.localHomeDir(), "local_home_dir", {}],
  ["localDrives", () => client.localDrives(), "local_drives", {}],
  ["listLocalDir", () => client.listLocalDir("/x"), "list_local_dir", { path: "/x" }],
  ["localMkdir", () => client.localMkdir("/x"), "local_mkdir", { path: "/x" }],
  ["localRename", () => client.localRename("/x", "/y"), "local_rename", { from: "/x", to: "/y" }],
  ["localRemove", () => client.localRemove("/x", false), "local_remove", { path: "/x", isDir: false }],
  ["localReveal", () => client.localReveal("/x"), "local_reveal", { path: "/x" }],
  ["localOpen", () => client.localOpen("/x"), "local_open", { path: "/x" }],
  ["gitStatus", () => client.gitStatus("/r"), "git_status", { dir: "/r" }],
  ["gitStage", () => client.gitStage("/r", ["a"]), "git_stage", { repo: "/r", paths: ["a"] }],
  ["gitUnstage", () => client.gitUnstage("/r", ["a"]), "git_unstage", { repo: "/r", paths: ["a"] }],
  ["gitCommitChanges", () => client.gitCommitChanges("/r", "msg"), "git_commit_changes", { repo: "/r", message: "msg" }],
  ["gitDiffFile", () => client.gitDiffFile("/r", "a", true, false), "git_diff_file", { repo: "/r", path: "a", staged: true, untracked: false }],
  ["gitBranches", () => client.gitBranches("/r"), "git_branches", { repo: "/r" }],
  ["gitSwitchBranch", () => client.gitSwitchBranch("/r", "b"), "git_switch_branch", { repo: "/r", name: "b" }],
  ["gitCreateBranch", () => client.gitCreateBranch("/r", "b"), "git_create_branch", { repo: "/r", name: "b" }],
  ["gitLog", () => client.gitLog("/r", 50), "git_log", { repo: "/r", limit: 50 }],
  ["exportBackup without passphrase", () => client.exportBackup("/b.tolmo"), "export_backup", { path: "/b.tolmo", passphrase: null }],
  ["importBackup with passphrase", () => client.importBackup("/b.tolmo", "pw"), "import_backup", { path: "/b.tolmo", passphrase: "pw" }],
  ["importBackup without passphrase", () => client.importBackup("/b.tolmo"), "import_backup", { path: "/b.tolmo", passphrase: null }],
  ["syncWebdavTest", () => client.syncWebdavTest(params), "sync_webdav_test", { params }],
  ["syncWebdavPull", () => client.syncWebdavPull(params, "pp", null), "sync_webdav_pull", { params, passphrase: "pp", cachedEtag: null }],
  ["syncWebdavPush", () => client.syncWebdavPush(params, "pp", "doc", "e1"), "sync_webdav_push", { params, passphrase: "pp", data: "doc", baseEtag: "e1" }],
];

describe("command client", () => {
  let fake: FakeShell;
  beforeEach(() => {
    fake = new FakeShell("window-4").install();
  });
  afterEach(() => setShell(null));

  it.each(table)("%s sends its wire name and arguments", async (_name, op, cmd, args) => {
    await op();
    await flush();
    expect(fake.calls).toEqual([{ cmd, args }]);
  });

  it("setUiPrefs sends the record under ui", async () => {
    const ui = {
      toast_notifications: true, notification_sounds: true, notification_sounds_background_only: false,
      confirm_close_running: true, show_hidden_files: false, show_size: true, show_changed_date: false,
      show_created_date: false, auto_open_update_dialog: true, startup_view: "terminal",
    } as const;
    await client.setUiPrefs(ui);
    expect(fake.calls).toEqual([{ cmd: "set_ui_prefs", args: { ui } }]);
  });

  it("hands back replies unchanged and empty replies as nothing", async () => {
    fake.reply("spawn_tab", 42).reply("terminal_cwd", null).reply("close_tab", null);
    expect(await client.spawnTab({ cols: 1, rows: 1, cellWidthPx: 1, cellHeightPx: 1 })).toBe(42);
    expect(await client.terminalCwd(42)).toBeNull();
    expect(await client.closeTab(42)).toBeUndefined();
  });

  it("passes a backend failure on as its error text", async () => {
    fake.fail("spawn_tab", "pty error: no pty");
    await expect(client.spawnTab({ cols: 1, rows: 1, cellWidthPx: 1, cellHeightPx: 1 })).rejects.toBe("pty error: no pty");
  });

  it("swallows a failing ack_render", async () => {
    fake.fail("ack_render", "tab 3 not found");
    expect(() => client.ackRender(3, 1)).not.toThrow();
    await flush();
  });

  it("logs a failing prepare_window_close and still resolves", async () => {
    const logged: unknown[][] = [];
    const warn = console.warn;
    console.warn = (...a: unknown[]) => logged.push(a);
    try {
      fake.fail("prepare_window_close", "window gone");
      await expect(client.prepareWindowClose()).resolves.toBeUndefined();
    } finally {
      console.warn = warn;
    }
    expect(logged).toEqual([["prepare_window_close failed:", "window gone"]]);
  });

  it("reports the current window's label and closes it through the shell", async () => {
    expect(client.currentWindowLabel()).toBe("window-4");
    await client.closeCurrentWindow();
    expect(fake.closed).toBe(1);
  });
});

describe("event subscriptions", () => {
  let fake: FakeShell;
  beforeEach(() => {
    fake = new FakeShell().install();
  });
  afterEach(() => setShell(null));

  it("turns a null activate-blank payload into an empty object", async () => {
    const got: unknown[] = [];
    await client.onWindowActivateBlank((p) => got.push(p));
    fake.emit("window:activate-blank", null);
    fake.emit("window:activate-blank", { panel: "git" });
    expect(got).toEqual([{}, { panel: "git" }]);
  });

  it("drops the payload of the menu events", async () => {
    const got: unknown[] = [];
    await client.onMenuCopy((...a: unknown[]) => got.push(a));
    fake.emit("menu:copy", { ignored: true });
    expect(got).toEqual([[]]);
  });

  it.each([
    [client.onTerminalRender, "terminal:render"],
    [client.onTerminalExit, "terminal:exit"],
    [client.onTerminalNotification, "terminal:notification"],
    [client.onWindowTabsAttached, "window:tabs_attached"],
    [client.onSshHostKeyFirstConnect, "ssh:host_key_first_connect"],
    [client.onSshHostKeyMismatch, "ssh:host_key_mismatch"],
    [client.onSshConnectError, "ssh:connect_error"],
    [client.onSshConnected, "ssh:connected"],
    [client.onSshReconnecting, "ssh:reconnecting"],
    [client.onSshPortForwardError, "ssh:port_forward_error"],
    [client.onSftpAvailability, "sftp:availability"],
    [client.onSftpTransferProgress, "sftp:transfer_progress"],
  ] as [(cb: (p: unknown) => void) => Promise<() => void>, string][])("%# subscribes to %s and ends the subscription", async (subscribe, event) => {
    const got: unknown[] = [];
    const stop = await subscribe((p) => got.push(p));
    fake.emit(event, { tab_id: 1 });
    stop();
    fake.emit(event, { tab_id: 2 });
    expect(got).toEqual([{ tab_id: 1 }]);
  });
});

describe("error markers", () => {
  it.each([
    ["SYNC_CONFLICT", true, false],
    ["sync push: SYNC_CONFLICT (412)", true, false],
    ["sync_conflict", false, false],
    ["import failed: BACKUP_ENCRYPTED_NEEDS_PASSPHRASE", false, true],
    ["incorrect passphrase", false, false],
  ])("%s", (text, conflict, needsPassphrase) => {
    expect(client.isSyncConflict(text)).toBe(conflict);
    expect(client.isBackupNeedsPassphrase(text)).toBe(needsPassphrase);
    expect(client.isSyncConflict(new Error(text))).toBe(conflict);
  });

  it("exports the marker texts", () => {
    expect(client.SYNC_CONFLICT).toBe("SYNC_CONFLICT");
    expect(client.BACKUP_ENCRYPTED_NEEDS_PASSPHRASE).toBe("BACKUP_ENCRYPTED_NEEDS_PASSPHRASE");
  });
});
