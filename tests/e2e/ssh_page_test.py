"""End-to-end tests of the page's SSH connect flow in the real window against
OpenSSH's sshd on 127.0.0.1: saved hosts opened from the command palette with
a key or the agent, the host-key dialogs, reconnection after a lost session,
host-key questions of two hosts, and a saved workspace with an SSH pane."""

import contextlib
import json
import os
import pwd
import re
import signal
import sqlite3
import subprocess
import unittest

import app_test
import page_shell_test
from files_panel_test import PANEL
from ssh_tab_test import Sshd, Tinysshd, frame_rows
from tolmo_e2e import (DOM_CLICK, ICON_AND_TEXT_BOXES, RECORD_EVENTS, children_of, descendants_of,
                       icon_before_text_on_one_line, wait_until)

NOW = "2026-01-01T00:00:00.000Z"
USER = pwd.getpwuid(os.geteuid()).pw_name
PROMPT = re.compile(r"[$#] ?$")

DIALOG_FACTS = (
    "const d = document.querySelector(`[data-ssh-dialog='${arguments[0]}']`); if (!d) return null;"
    "const facts = {}; for (const e of d.querySelectorAll('[data-key-fact]')) facts[e.dataset.keyFact] = e.textContent;"
    "return {title: document.querySelector('.modal-title').textContent, facts,"
    " text: d.textContent};")


class SshPageTest(unittest.TestCase):
    setUp = app_test.AppTest.setUp
    launch = app_test.AppTest.launch
    finish_onboarding = app_test.AppTest.finish_onboarding
    switch_to_label = app_test.AppTest.switch_to_label
    handles_with_label = app_test.AppTest.handles_with_label
    wait_for_ready_reserve = app_test.AppTest.wait_for_ready_reserve
    first_tab_of_main = app_test.AppTest.first_tab_of_main
    tab_ids = app_test.AppTest.tab_ids
    focus_main_terminal = app_test.AppTest.focus_main_terminal
    run_in_tab = app_test.AppTest.run_in_tab
    pills = page_shell_test.PageShellTest.pills
    open_plus_menu_entry = page_shell_test.PageShellTest.open_plus_menu_entry

    def start_sshd(self, sftp=False, config_lines=()):
        sshd = RotatingSshd()
        self.addCleanup(sshd.stop)
        if sftp:
            sshd.offer_sftp()
        sshd.add_config(*config_lines)
        return sshd.start()

    def start_agent(self, sshd, *keys):
        """An ssh-agent holding keys in the order given, for the program to be started."""
        sock = os.path.join(sshd.dir, "agent.sock")
        agent = subprocess.run(["ssh-agent", "-a", sock, "-s"], check=True, capture_output=True, text=True).stdout
        agent_pid = int(re.search(r"SSH_AGENT_PID=(\d+)", agent).group(1))
        self.addCleanup(os.kill, agent_pid, signal.SIGTERM)
        for key in keys:
            subprocess.run(["ssh-add", "-q", key], check=True, env={**os.environ, "SSH_AUTH_SOCK": sock})
        self.desktop.env["SSH_AUTH_SOCK"] = sock

    def start(self):
        self.launch()
        self.first_tab_of_main()
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        self.xid = self.focus_main_terminal()

    # The address book, as the host manager leaves it.

    def db(self):
        return sqlite3.connect(os.path.join(self.data_dir, "tolmo.db"))

    def add_key(self, sshd):
        with self.db() as db:
            key_id = db.execute(
                "INSERT INTO ssh_keys (label, has_passphrase, created_at, updated_at) VALUES (?, 0, ?, ?)",
                ("fixture key", NOW, NOW)).lastrowid
        self.assertEqual(self.driver.invoke("secret_set", {
            "key": f"key:{key_id}:private", "value": list(sshd.client_key_text().encode())}), {"ok": None})
        return key_id

    def add_host(self, label, sshd, auth="key", key_id=None, fingerprint=None, username=USER):
        with self.db() as db:
            return db.execute(
                "INSERT INTO ssh_hosts (label, hostname, port, username, auth_method, key_id, host_fp_sha256,"
                " host_key_alg, created_at, updated_at) VALUES (?, '127.0.0.1', ?, ?, ?, ?, ?, ?, ?, ?)",
                (label, sshd.port, username, auth, key_id, fingerprint, "ssh-ed25519" if fingerprint else None,
                 NOW, NOW)).lastrowid

    def stored_fingerprint(self, host_id):
        with self.db() as db:
            return db.execute("SELECT host_fp_sha256 FROM ssh_hosts WHERE id = ?", (host_id,)).fetchone()[0]

    # Acting as a user.

    def connect_from_palette_without_tab(self, label, mode="Shell only"):
        """Chooses the host and mode in the palette; the tab opens once the connect flow has what it needs."""
        self.desktop.key("ctrl+shift+k")
        wait_until("the palette's input", lambda: self.driver.execute(
            "return document.activeElement && document.activeElement.classList.contains('palette-input');"))
        for query in ("connect to ssh", label, mode):
            self.desktop.type_text(query)
            wait_until(f"the row {query!r} selected", lambda: self.driver.execute(
                "const t = document.querySelector('.palette-row.selected .palette-title');"
                "return !!t && t.textContent.toLowerCase().startsWith(arguments[0].toLowerCase());", query))
            self.desktop.key("Return")

    def connect_from_palette(self, label, mode="Shell only"):
        before = set(self.tab_ids())
        self.connect_from_palette_without_tab(label, mode)
        return wait_until(f"the SSH tab of {label}", lambda: (list(set(self.tab_ids()) - before) or [None])[0])

    def dialog(self, kind):
        return self.driver.execute(DIALOG_FACTS, kind)

    def press(self, text):
        self.desktop.click_at(self.xid, self.driver.wait_centre(f"the button {text!r}", ".modal-panel button", text))

    # Reading the terminal.

    def rows_after(self, tab_id, marker):
        frames = [p for name, p in self.driver.execute("return window.__e2eEvents || [];")
                  if name == "terminal:render" and p.get("tab_id") == tab_id]
        rows = frame_rows(frames[-1]) if frames else []
        at = [i for i, row in enumerate(rows) if marker in row]
        return rows[at[-1] + 1:] if at else None

    def wait_for_prompt_after(self, tab_id, marker):
        wait_until(f"the remote prompt below {marker!r}", lambda: any(
            PROMPT.search(row) for row in self.rows_after(tab_id, marker) or []), timeout=30)

    def echo_works(self, tab_id, word):
        self.run_in_tab(tab_id, f"echo {word}-$((6*7))")
        wait_until("the remote echo", lambda: f"{word}-42" in (self.rows_after(tab_id, f"echo {word}") or []))

    # The cases.

    def test_first_connect_asks_for_the_key_and_trust_stores_it_before_the_shell_opens(self):
        sshd = self.start_sshd()
        self.start()
        host = self.add_host("fixture", sshd, key_id=self.add_key(sshd))
        tab = self.connect_from_palette("fixture")
        shown = wait_until("the host-key dialog with its host line", lambda: (
            lambda d: d if d and "Host" in d["facts"] else None)(self.dialog("host-key-first")))
        self.desktop.screenshot("host-key-first.png", self.xid)
        self.assertEqual(shown["title"], "Verify host key")
        self.assertEqual(shown["facts"], {"Host": f"{USER}@127.0.0.1:{sshd.port}", "Algorithm": "ssh-ed25519",
                                          "Fingerprint": sshd.host_fingerprint()})
        self.press("Trust this key & connect")
        wait_until("the dialog to close", lambda: self.dialog("host-key-first") is None)
        self.assertEqual(self.stored_fingerprint(host), sshd.host_fingerprint())
        self.wait_for_prompt_after(tab, "✓ connected.")
        self.echo_works(tab, "remote")
        self.assertIn("Accepted publickey", sshd.log())

    def test_an_encrypted_key_asks_for_its_passphrase_and_saves_it(self):
        sshd = self.start_sshd()
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "open sesame", "-C", "locked",
                        "-f", sshd.file("locked_ed25519")], check=True)
        with open(sshd.file("locked_ed25519.pub")) as src, open(sshd.file("authorized_keys"), "a") as dst:
            dst.write(src.read())
        self.start()
        with self.db() as db:
            key_id = db.execute(
                "INSERT INTO ssh_keys (label, has_passphrase, created_at, updated_at) VALUES ('locked key', 0, ?, ?)",
                (NOW, NOW)).lastrowid
        with open(sshd.file("locked_ed25519")) as f:
            self.assertEqual(self.driver.invoke("secret_set", {
                "key": f"key:{key_id}:private", "value": list(f.read().encode())}), {"ok": None})
        self.add_host("locked", sshd, key_id=key_id, fingerprint=sshd.host_fingerprint())
        before = set(self.tab_ids())
        self.connect_from_palette_without_tab("locked")
        prompt = wait_until("the passphrase prompt", lambda: self.dialog("prompt"))
        self.assertEqual(prompt["title"], 'Enter passphrase for key "locked key"')
        self.assertIn("This SSH key is password-protected.", prompt["text"])
        wait_until("the focused password field", lambda: self.driver.execute(
            "return document.activeElement && document.activeElement.type === 'password';"))
        self.desktop.type_text("open sesame")
        self.desktop.click_at(self.xid, self.driver.wait_centre(
            "the save checkbox", "[data-ssh-dialog='prompt'] .checkbox"))
        self.driver.execute("document.querySelector(\"[data-ssh-dialog='prompt'] input[type=password]\").focus();")
        self.desktop.key("Return")
        tab = wait_until("the SSH tab", lambda: (list(set(self.tab_ids()) - before) or [None])[0])
        self.wait_for_prompt_after(tab, "✓ connected.")
        stored = self.driver.invoke("secret_get", {"key": f"key:{key_id}:passphrase"})["ok"]
        self.assertEqual(bytes(stored).decode(), "open sesame")
        with self.db() as db:
            self.assertEqual(db.execute("SELECT has_passphrase FROM ssh_keys WHERE id = ?", (key_id,)).fetchone()[0], 1)

    def test_the_agent_logs_in_and_a_lost_session_reconnects(self):
        sshd = self.start_sshd()
        self.start_agent(sshd, sshd.file("client_ed25519"))
        self.start()
        self.add_host("agent box", sshd, auth="agent", fingerprint=sshd.host_fingerprint())
        tab = self.connect_from_palette("agent box")
        self.wait_for_prompt_after(tab, "✓ connected.")
        self.assertIsNone(self.dialog("host-key-first"))

        # The session's own sshd process ends: the monitor notices and connects again.
        sessions = children_of(sshd.proc.pid)
        self.assertTrue(sessions, "no session process under sshd")
        for pid in sessions:
            os.kill(pid, signal.SIGTERM)
        wait_until("the reconnecting line", lambda: self.rows_after(tab, "connection lost — reconnecting") is not None,
                   timeout=30)
        self.wait_for_prompt_after(tab, "✓ reconnected.")
        self.echo_works(tab, "again")
        self.assertIsNone(self.dialog("connect-error"))

    def test_a_login_the_server_ends_is_reported_with_the_servers_reason(self):
        sshd = self.start_sshd(config_lines=["MaxAuthTries 3"])
        strangers = []
        for i in range(5):
            strangers.append(sshd.file(f"stranger_{i}"))
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "stranger", "-f", strangers[-1]],
                           check=True)
        # The authorised key comes after more refused ones than the server takes.
        self.start_agent(sshd, *strangers, sshd.file("client_ed25519"))
        self.start()
        self.add_host("strict box", sshd, auth="agent", fingerprint=sshd.host_fingerprint())
        tabs_before = set(self.tab_ids())
        self.connect_from_palette_without_tab("strict box")
        shown = wait_until("the connection error", lambda: self.dialog("connect-error"))
        self.desktop.screenshot("login-ended-by-server.png", self.xid)
        self.assertEqual(shown["title"], "Authentication failed")
        self.assertIn('ssh error: agent auth: the server ended the connection: "Too many authentication failures"',
                      shown["text"])
        wait_until("the failed connect's tab to go", lambda: set(self.tab_ids()) == tabs_before)
        self.assertIn("Too many authentication failures", sshd.log())
        self.assertNotIn("Accepted publickey", sshd.log())
        self.press("Close")
        wait_until("the dialog to close", lambda: self.dialog("connect-error") is None)

    def test_a_changed_server_key_warns_and_does_not_connect(self):
        sshd = self.start_sshd()
        self.start()
        key_id = self.add_key(sshd)
        old = sshd.host_fingerprint()
        self.add_host("rotated", sshd, key_id=key_id, fingerprint=old)
        sshd.replace_host_key()
        self.assertNotEqual(sshd.host_fingerprint(), old)
        # The refused tab may end before its id can be read; the warning and sshd's log tell the outcome.
        self.driver.execute(RECORD_EVENTS, "ssh:connect_error")
        self.connect_from_palette_without_tab("rotated")
        shown = wait_until("the changed-key warning", lambda: self.dialog("host-key-mismatch"))
        self.desktop.screenshot("host-key-mismatch.png", self.xid)
        self.assertEqual(shown["title"], "Host key changed")
        self.assertEqual(shown["facts"], {"Algorithm": "ssh-ed25519", "Stored": old, "Received": sshd.host_fingerprint()})
        # The backend's own error for the refused key follows the warning; once the page has it, a
        # second dialog would be showing.
        wait_until("the refused connect's error event", lambda: self.driver.execute(
            "return (window.__e2eEvents || []).some(([name]) => name === 'ssh:connect_error');"))
        self.assertIsNone(self.dialog("connect-error"))
        self.assertNotIn("Accepted publickey", sshd.log())
        self.press("Cancel")
        wait_until("the warning to close", lambda: self.dialog("host-key-mismatch") is None)

    def test_a_refused_changed_key_leaves_the_tab_count_unchanged(self):
        sshd = self.start_sshd(sftp=True)
        self.start()
        old = sshd.host_fingerprint()
        self.add_host("rotated files", sshd, key_id=self.add_key(sshd), fingerprint=old)
        sshd.replace_host_key()
        pills_before = len(self.pills())
        self.connect_from_palette_without_tab("rotated files", "Shell + Files")
        wait_until("the changed-key warning", lambda: self.dialog("host-key-mismatch"))
        self.press("Cancel")

        def refused_and_settled():
            # The panel's own connection may meet the changed key too and warn once more.
            if self.driver.execute(DOM_CLICK, "[data-ssh-dialog='host-key-mismatch'] button", "Cancel"):
                return False
            return self.dialog("host-key-mismatch") is None and len(self.pills()) == pills_before
        wait_until("the refused connect's tab to be gone", refused_and_settled)
        self.desktop.screenshot("refused-key-no-tab.png", self.xid)
        self.assertFalse(self.driver.execute("return !!document.querySelector('.files-panel');"),
                         "a files panel of the refused connect is left")
        self.assertNotIn("Accepted publickey", sshd.log())
        self.assertEqual(self.stored_fingerprint(self.db().execute(
            "SELECT id FROM ssh_hosts WHERE label = 'rotated files'").fetchone()[0]), old)

    # Remote files.

    def browser_state(self):
        return self.driver.execute(
            "const b = document.querySelector('[data-sftp-state]'); if (!b) return null;"
            "const l = b.querySelector('[data-sftp-list]');"
            "return {state: b.dataset.sftpState, cwd: l ? l.dataset.sftpCwd : null, text: b.textContent,"
            " rows: [...b.querySelectorAll('[data-marquee-path] .fb-name')].map(e => e.textContent)};")

    def test_a_files_tab_lists_a_remote_folder(self):
        sshd = self.start_sshd(sftp=True)
        folder = os.path.join(sshd.dir, "remote files")
        os.makedirs(os.path.join(folder, "inner dir"))
        for name in ("b.txt", "A.txt"):
            with open(os.path.join(folder, name), "w") as f:
                f.write("x" * 5)
        self.start()
        self.add_host("files box", sshd, key_id=self.add_key(sshd), fingerprint=sshd.host_fingerprint())
        self.connect_from_palette_without_tab("files box", "Files only")
        wait_until("the remote start folder", lambda: (self.browser_state() or {}).get("state") == "ready")
        self.desktop.click_at(self.xid, self.driver.wait_centre("Edit path", "[data-sftp-state] [title='Edit path']"))
        wait_until("the path field", lambda: self.driver.execute(
            "return document.activeElement && document.activeElement.classList.contains('fb-path-input');"))
        self.desktop.key("ctrl+a")
        self.desktop.type_text(folder, delay_ms=10)
        self.desktop.key("Return")
        shown = wait_until("the remote folder's entries", lambda: (
            lambda b: b if b and b["cwd"] == folder and b["rows"] else None)(self.browser_state()))
        self.desktop.screenshot("sftp-browser.png", self.xid)
        self.assertEqual(shown["rows"], ["inner dir", "A.txt", "b.txt"])
        # The parent folder's row draws its icon and ".." on one line.
        boxes = self.driver.execute(ICON_AND_TEXT_BOXES, "tr.fb-row td", "..", "[data-sftp-state]")
        self.assertTrue(boxes and icon_before_text_on_one_line(boxes), boxes)

    def test_a_server_without_sftp_shows_unavailable_and_retry(self):
        sshd = self.start_sshd()
        self.start()
        self.add_host("no sftp", sshd, key_id=self.add_key(sshd), fingerprint=sshd.host_fingerprint())
        self.connect_from_palette_without_tab("no sftp", "Files only")
        shown = wait_until("SFTP unavailable", lambda: (
            lambda b: b if b and b["state"] == "unavailable" else None)(self.browser_state()))
        self.assertIn("SFTP unavailable", shown["text"])
        self.assertIn("This connection doesn't offer the SFTP subsystem.", shown["text"])
        self.driver.execute(
            "window.__e2eStates = []; const b = document.querySelector('[data-sftp-state]');"
            "new MutationObserver(() => window.__e2eStates.push(b.dataset.sftpState))"
            ".observe(b, {attributes: true, attributeFilter: ['data-sftp-state']});")
        self.desktop.click_at(self.xid, self.driver.wait_centre("Retry", "[data-sftp-state] .fb-state button"))
        wait_until("the retried opening", lambda: "connecting" in self.driver.execute("return window.__e2eStates;"))
        wait_until("the retry to end unavailable again", lambda: (self.browser_state() or {}).get("state") == "unavailable")
        self.assertIsNone(self.dialog("connect-error"))

    def wait_for_browser_state(self, what, state):
        return wait_until(what, lambda: (lambda b: b if b and b["state"] == state else None)(self.browser_state()))

    def open_remote_files(self, label, sshd):
        self.start()
        self.add_host(label, sshd, key_id=self.add_key(sshd), fingerprint=sshd.host_fingerprint())
        self.connect_from_palette_without_tab(label, "Files only")
        self.wait_for_browser_state("the remote start folder", "ready")

    def add_one_session_host(self, label):
        server = Tinysshd()
        self.addCleanup(server.stop)
        self.start()
        self.add_host(label, server, key_id=self.add_key(server), fingerprint=server.host_fingerprint(),
                      username=Tinysshd.USER)

    def test_a_files_pane_beside_the_shell_of_a_one_session_server_says_what_it_refused(self):
        self.add_one_session_host("tiny box")
        tab = self.connect_from_palette("tiny box")
        self.wait_for_prompt_after(tab, "connected.")
        self.connect_from_palette_without_tab("tiny box", "Files only")
        shown = self.wait_for_browser_state("the refused files pane", "unavailable")
        self.desktop.screenshot("one-session-refused.png", self.xid)
        self.assertIn("SFTP unavailable", shown["text"])
        self.assertIn("the server refused a second session on this connection", shown["text"])
        self.assertNotIn("doesn't offer the SFTP subsystem", shown["text"])
        self.echo_works(tab, "still")

    def test_a_shell_beside_the_files_pane_of_a_one_session_server_says_what_it_refused(self):
        self.add_one_session_host("tiny box")
        self.connect_from_palette_without_tab("tiny box", "Files only")
        self.wait_for_browser_state("the files pane", "ready")
        tabs_before = set(self.tab_ids())
        self.connect_from_palette_without_tab("tiny box")
        shown = wait_until("the refused shell's reason", lambda: self.dialog("connect-error"))
        self.desktop.screenshot("one-session-shell-refused.png", self.xid)
        self.assertEqual(shown["title"], "SSH session error")
        self.assertIn("The session with tiny box (127.0.0.1) could not be opened.", shown["text"])
        self.assertIn("channel open: the server refused a second session on this connection", shown["text"])
        wait_until("the refused shell's tab to go", lambda: set(self.tab_ids()) == tabs_before)
        self.press("Close")
        wait_until("the dialog to close", lambda: self.dialog("connect-error") is None)
        # The connection and the files pane on it go on.
        self.desktop.click_at(self.xid, self.driver.wait_centre("the files tab", ".workspace-tab", "tiny box"))
        self.wait_for_browser_state("the files pane again", "ready")

    def test_a_session_the_server_ends_says_so_instead_of_a_missing_subsystem(self):
        sshd = self.start_sshd(sftp=True)
        self.open_remote_files("ending files", sshd)
        servers = [pid for pid in descendants_of(sshd.proc.pid) if command_of(pid) == "sftp-server"]
        self.assertTrue(servers, "no sftp-server under sshd")
        for pid in servers:
            os.kill(pid, signal.SIGTERM)
        shown = self.wait_for_browser_state("the ended session", "ended")
        self.assertIn("SFTP session ended", shown["text"])
        self.assertNotIn("SFTP subsystem", shown["text"])
        self.assertIn("Retry", shown["text"])

    def test_a_reconnect_that_meets_a_changed_key_takes_the_remote_list_away_at_once(self):
        sshd = self.start_sshd(sftp=True)
        self.open_remote_files("rekeyed files", sshd)
        sessions = children_of(sshd.proc.pid)
        self.assertTrue(sessions, "no session process under sshd")
        sshd.replace_host_key()
        for pid in sessions:
            # A session may have ended with the old listener already.
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGTERM)
        wait_until("the changed-key warning", lambda: self.dialog("host-key-mismatch"), timeout=30)
        shown = self.wait_for_browser_state("the pane to show the failed connection", "unavailable")
        self.assertIn("The connection to this host was refused or failed.", shown["text"])
        self.assertEqual(shown["rows"], [])

    def panel_list(self, index):
        return self.driver.execute(
            "const p = document.querySelectorAll(arguments[0])[arguments[1]];"
            "const l = p && p.querySelector('[data-sftp-list]');"
            "return l ? {cwd: l.dataset.sftpCwd, kind: l.dataset.sftpKind || 'sftp',"
            " rows: [...l.querySelectorAll('[data-marquee-path] .fb-name')].map(e => e.textContent)} : null;",
            PANEL, index)

    def strip_status(self, index, name):
        return self.driver.execute(
            "const p = document.querySelectorAll(arguments[0])[arguments[1]];"
            "const e = p && [...p.querySelectorAll('.transfer-entry')].find("
            " x => x.querySelector('.transfer-name').textContent.trim() === arguments[2]);"
            "return e ? e.querySelector('.transfer-status').textContent.trim() : null;", PANEL, index, name)

    def drag_between(self, source, target):
        self.desktop.press_at(self.xid, source)
        self.desktop.glide(self.xid, source, target, steps=7)
        wait_until("the drop target ringed", lambda: self.driver.execute(
            "return document.querySelector('.fb-list-ringed') !== null;"))
        self.desktop.release()

    def go_to_folder(self, index, folder):
        self.desktop.click_at(self.xid, self.driver.wait_centre("Edit path", "[title='Edit path']", None, PANEL, index))
        wait_until("the path field", lambda: self.driver.execute(
            "return document.activeElement && document.activeElement.classList.contains('fb-path-input');"))
        self.desktop.key("ctrl+a")
        self.desktop.type_text(folder, delay_ms=10)
        self.desktop.key("Return")
        wait_until(f"panel {index} in {folder}", lambda: (self.panel_list(index) or {}).get("cwd") == folder)

    def test_drags_download_and_upload_between_a_local_and_an_sftp_pane(self):
        sshd = self.start_sshd(sftp=True)
        remote = os.path.join(sshd.dir, "remote side")
        local = os.path.join(self.desktop.env["HOME"], "local side")
        os.makedirs(remote)
        os.makedirs(local)
        payload = os.urandom(3 * 1024 * 1024)
        with open(os.path.join(remote, "big.bin"), "wb") as f:
            f.write(payload)
        with open(os.path.join(local, "up.txt"), "w") as f:
            f.write("uploaded-42")
        self.start()
        self.driver.execute(RECORD_EVENTS, "sftp:transfer_progress")
        host = self.add_host("files box", sshd, key_id=self.add_key(sshd), fingerprint=sshd.host_fingerprint())
        self.desktop.key("ctrl+shift+b")
        self.desktop.key("ctrl+shift+b")
        wait_until("two files panels", lambda: self.driver.execute(
            "return document.querySelectorAll('.panel-pane .files-panel [data-sftp-list]').length;") == 2)
        self.desktop.click_at(self.xid, self.driver.wait_centre(
            "the second panel's host picker", ".dropdown-button", None, PANEL, 1))
        self.desktop.click_at(self.xid, self.driver.wait_centre(
            "the host in the picker", ".dropdown-option", "files box"))
        wait_until("the remote list", lambda: (self.panel_list(1) or {}).get("kind") == "sftp")
        self.go_to_folder(0, local)
        self.go_to_folder(1, remote)

        self.drag_between(self.driver.wait_centre("big.bin", ".fb-name", "big.bin", PANEL, 1),
                          self.driver.centre("[data-sftp-list]", None, PANEL, 0))
        wait_until("the download on disk", lambda: os.path.exists(os.path.join(local, "big.bin")) and
                   open(os.path.join(local, "big.bin"), "rb").read() == payload)
        # The user watches the tab: the finished entry says so, then leaves the strip by itself.
        wait_until("the finished download in the local strip", lambda: self.strip_status(0, "big.bin") == "done")
        wait_until("the watched download to leave the strip", lambda: self.strip_status(0, "big.bin") is None)
        events = [p for name, p in self.driver.execute("return window.__e2eEvents || [];") if name == "sftp:transfer_progress"]
        self.assertTrue(any(not e["done"] and 0 < e["transferred"] < len(payload) for e in events), events)
        self.assertTrue(events[-1]["done"] and events[-1]["error"] is None, events[-1])

        self.drag_between(self.driver.wait_centre("up.txt", ".fb-name", "up.txt", PANEL, 0),
                          self.driver.centre("[data-sftp-list]", None, PANEL, 1))
        wait_until("the upload on the server", lambda: os.path.exists(os.path.join(remote, "up.txt")) and
                   open(os.path.join(remote, "up.txt")).read() == "uploaded-42")
        wait_until("the remote list refreshed", lambda: "up.txt" in self.panel_list(1)["rows"])
        wait_until("the finished upload in the remote strip", lambda: self.strip_status(1, "up.txt") in ("done", None))
        self.assertEqual(self.stored_fingerprint(host), sshd.host_fingerprint())

    def save_workspace(self, label, root):
        with self.db() as db:
            db.execute("INSERT INTO saved_workspaces (label, tree_json, created_at, updated_at) VALUES (?, ?, ?, ?)",
                       (label, json.dumps({"v": 1, "root": root}), NOW, NOW))

    def test_two_first_connects_ask_in_turn_and_only_in_the_window_that_owns_the_tabs(self):
        first, second = self.start_sshd(), self.start_sshd()
        self.start()
        self.wait_for_ready_reserve("window-1")
        self.switch_to_label("main")
        self.assertEqual(self.driver.invoke("open_new_window"), {"ok": None})
        self.switch_to_label("main")
        key_id = self.add_key(first)
        # Both servers accept the one client key.
        with open(first.file("client_ed25519.pub")) as src, open(second.file("authorized_keys"), "w") as dst:
            dst.write(src.read())
        hosts = {"one": self.add_host("one", first, key_id=key_id), "two": self.add_host("two", second, key_id=key_id)}
        # A saved layout of both hosts connects them one right after the other.
        self.save_workspace("both hosts", ssh_split(hosts["one"], "one", hosts["two"], "two"))
        before = set(self.tab_ids())
        self.open_plus_menu_entry(self.xid, "both hosts")
        one, two = wait_until("two SSH panes", lambda: (lambda n: n if len(n) == 2 else None)(
            sorted(set(self.tab_ids()) - before)))
        wait_until("the first question", lambda: self.dialog("host-key-first"))
        self.switch_to_label("window-1")
        self.assertIsNone(self.dialog("host-key-first"), "a window without the tabs shows a host-key question")
        self.switch_to_label("main")
        # The two connects race to the server, so either may ask first; each
        # asks once, and only after the other's question is answered.
        unasked = {f"{USER}@127.0.0.1:{server.port}": server for server in (first, second)}
        while unasked:
            shown = wait_until(f"a question of {sorted(unasked)}", lambda: (
                lambda d: d if d and d["facts"].get("Host") in unasked else None)(self.dialog("host-key-first")))
            server = unasked.pop(shown["facts"]["Host"])
            self.assertEqual(shown["facts"], {"Host": f"{USER}@127.0.0.1:{server.port}", "Algorithm": "ssh-ed25519",
                                              "Fingerprint": server.host_fingerprint()})
            self.press("Trust this key & connect")
            wait_until(f"the question of port {server.port} to go", lambda: (self.dialog("host-key-first") or {}).get(
                "facts", {}).get("Fingerprint") != server.host_fingerprint())
        self.assertIsNone(self.dialog("host-key-first"))
        for label, server, tab in (("one", first, one), ("two", second, two)):
            self.assertEqual(self.stored_fingerprint(hosts[label]), server.host_fingerprint())
            self.wait_for_prompt_after(tab, "✓ connected.")
        self.switch_to_label("window-1")
        self.assertIsNone(self.dialog("host-key-first"))

    def test_a_saved_workspace_with_an_ssh_pane_reopens_connected(self):
        sshd = self.start_sshd()
        self.start()
        host = self.add_host("saved box", sshd, key_id=self.add_key(sshd), fingerprint=sshd.host_fingerprint())
        self.save_workspace("remote work", {"kind": "split", "dir": "h", "ratio": 0.5,
                                            "a": {"kind": "leaf", "origin": {"kind": "terminal", "title": "Terminal"}},
                                            "b": ssh_leaf(host, "saved box")})
        before = set(self.tab_ids())
        self.open_plus_menu_entry(self.xid, "remote work")
        local, remote = wait_until("two restored panes", lambda: (lambda n: n if len(n) == 2 else None)(
            sorted(set(self.tab_ids()) - before)))
        self.wait_for_prompt_after(remote, "✓ connected.")
        self.echo_works(remote, "restored")
        self.assertEqual(len(self.pills()), 2)


def ssh_leaf(host_id, label):
    return {"kind": "leaf", "origin": {"kind": "ssh", "title": label, "hostId": host_id, "hostLabel": label,
                                       "disableSftp": True}}


def ssh_split(a_id, a_label, b_id, b_label):
    return {"kind": "split", "dir": "h", "ratio": 0.5, "a": ssh_leaf(a_id, a_label), "b": ssh_leaf(b_id, b_label)}


class RotatingSshd(Sshd):
    """The fixture's sshd, which can be given a new host key and an SFTP subsystem."""

    def offer_sftp(self):
        return self.add_config("Subsystem sftp /usr/lib/openssh/sftp-server")

    def add_config(self, *lines):
        with open(self.file("sshd_config"), "a") as c:
            c.writelines(line + "\n" for line in lines)
        return self

    def replace_host_key(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        for suffix in ("", ".pub"):
            os.remove(self.file("host_ed25519" + suffix))
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "tolmo-e2e",
                        "-f", self.file("host_ed25519")], check=True)
        with open(self.log_path, "w"):
            pass
        self.start()


def command_of(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return None


if __name__ == "__main__":
    unittest.main()
