"""End-to-end tests of the application core: start-up, the reserve window,
blank windows, second start, window destruction and process exit. The real
program with the real page, which calls bootstrap_window when it loads."""

import os
import re
import stat
import sqlite3
import subprocess
import time
import unittest

from tolmo_e2e import (RECORD_EVENTS, Desktop, LogWatch, PageRejections, WebDriver, click_menu_item, finish_onboarding,
                       menu_items, running, wait_until)

BINARY = os.environ.get("TOLMO_BINARY", "")
ARTIFACTS = os.environ.get("TOLMO_E2E_ARTIFACTS", os.path.join(os.getcwd(), "e2e-artifacts"))


def frame_text(frame):
    """A render frame's cells as one string (first code point of each cell)."""
    return "".join(chr(cell.get("ch") or 32) for cell in frame.get("cells", []))


# Run in a tab: writes a kitty graphics query, an image and a device attributes request with the
# terminal in raw mode, and prints what came back up to the attributes' final "c".
GRAPHICS_PROBE = r"""
import os, select, sys, termios, tty
fd = sys.stdin.fileno()
saved = termios.tcgetattr(fd)
tty.setraw(fd)
reply = b""
try:
    os.write(1, b"\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\" b"\x1b_Ga=T,i=32,s=1,v=1,f=24;AAAA\x1b\\" b"\x1b[c")
    while not reply.endswith(b"c") and select.select([fd], [], [], 30)[0]:
        reply += os.read(fd, 256)
finally:
    termios.tcsetattr(fd, termios.TCSAFLUSH, saved)
print("reply:" + reply.decode(errors="replace").replace("\x1b", "^["))
print("drawn-" + str(6 * 7))
"""


class AppTest(unittest.TestCase):
    def setUp(self):
        if not os.access(BINARY, os.X_OK):
            self.fail(f"TOLMO_BINARY does not name the built program: {BINARY!r}")
        self.desktop = Desktop(ARTIFACTS).start()
        self.addCleanup(self.desktop.stop)
        self.data_dir = self.desktop.env["TOLMO_DATA_DIR"]

    def fail_on_unhandled_rejections(self):
        """The test fails when its pages leave a promise rejection unhandled. Checked once the program has
        quit (cleanups run in reverse), so what its windows logged while closing is in the log."""
        rejections = PageRejections(os.path.join(ARTIFACTS, "webdriver.log"))
        self.addCleanup(lambda: self.assertEqual(rejections.lines(), [], "a page left a promise rejection unhandled"))

    def launch(self):
        # The backend logs its first frame; the prespawned tab's goes to main.
        first_frame = LogWatch(os.path.join(ARTIFACTS, "webdriver.log"), "] emitted render #1")
        self.driver = WebDriver(self.desktop, BINARY)
        self.addCleanup(self.driver.quit)
        self.driver.wait_for_page()
        loaded_at = time.monotonic()
        launched_at = self.driver.launched_at
        print(f"launch to loaded page in main: {(loaded_at - launched_at) * 1000:.0f} ms", flush=True)
        print(f"launch to first frame in main: {(first_frame.wait() - launched_at) * 1000:.0f} ms", flush=True)
        self.finish_onboarding()

    def finish_onboarding(self):
        self.switch_to_label("main")
        finish_onboarding(self.driver)

    def log(self):
        return self.driver.log_text()

    def switch_to_label(self, label):
        for handle, shown in self.driver.window_labels():
            if shown == label:
                self.driver.switch_to(handle)
                return handle
        self.fail(f"no browsing context shows window {label}")

    def handles_with_label(self, label):
        return any(shown == label for _, shown in self.driver.window_labels())

    def wait_for_ready_reserve(self, label):
        # The reserve's page booted hidden and asked bootstrap_window.
        self.switch_to_label(label)
        self.driver.wait_for_page(f"{label} to boot")
        wait_until(f"{label} to be the ready reserve",
                   lambda: self.driver.invoke("bootstrap_window", {"label": label}) ==
                   {"ok": {"mode": "reserve", "tabs": []}})

    def frame_shows(self, tab_id, text, times=1):
        events = self.driver.execute("return window.__e2eEvents || [];")
        return any(name == "terminal:render" and payload.get("tab_id") == tab_id
                   and frame_text(payload).count(text) >= times for name, payload in events)

    def test_main_is_in_use_with_its_first_tab_and_window_1_becomes_the_ready_reserve(self):
        self.launch()
        self.switch_to_label("main")
        answer = wait_until("the first tab of main", lambda: (lambda a: a if a["ok"]["tabs"] else None)(
            self.driver.invoke("bootstrap_window", {"label": "main"})))
        self.assertEqual(answer["ok"]["mode"], "normal")
        self.assertEqual(len(answer["ok"]["tabs"]), 1)
        tab_id = self.driver.invoke("list_tabs", {})["ok"][0]["id"]
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        self.assertEqual(self.driver.invoke("write_input", {"tabId": tab_id, "bytes": list(b"echo e2e-$((6*7))\r")}),
                         {"ok": None})
        wait_until("the first tab's frame with the command's output", lambda: self.frame_shows(tab_id, "e2e-42"))
        self.wait_for_ready_reserve("window-1")
        self.assertEqual(len(self.desktop.visible_windows()), 1)
        # A window answers only for itself.
        self.assertEqual(self.driver.invoke("bootstrap_window", {"label": "main"}),
                         {"err": "window window-1 cannot act on window main"})

    def test_open_new_window_shows_the_reserve_with_activate_blank(self):
        self.launch()
        self.wait_for_ready_reserve("window-1")
        self.driver.execute(RECORD_EVENTS, "window:activate-blank")
        self.switch_to_label("main")
        self.assertEqual(self.driver.invoke("open_new_window"), {"ok": None})
        wait_until("two visible windows", lambda: len(self.desktop.visible_windows()) == 2)
        self.switch_to_label("window-1")
        self.assertEqual(self.driver.execute("return window.__e2eEvents;"),
                         [["window:activate-blank", {"panel": None, "panel_desc": None, "panel_title": None}]])
        self.assertEqual(self.driver.invoke("bootstrap_window", {"label": "window-1"})["ok"]["mode"], "normal")
        # The reserve waited hidden without its terminal surface; claimed, it builds it and draws its tab.
        wait_until("the claimed reserve's first drawn frame",
                   lambda: self.driver.execute("return window.__tolmoFrameStages(false).firstDrawAt;"))
        # The claim started a refill: the next reserve is window-2.
        wait_until("window-2 to be prepared", lambda: self.handles_with_label("window-2"))

    def test_tear_off_claims_the_reserve_and_it_becomes_a_drag_target(self):
        self.launch()
        self.wait_for_ready_reserve("window-1")
        self.switch_to_label("main")
        self.assertEqual(self.driver.invoke("tear_off_window", {"args": {
            "screen_x": 500, "screen_y": 400, "width": 640, "height": 400}}), {"ok": "window-1"})
        wait_until("two visible windows", lambda: len(self.desktop.visible_windows()) == 2)
        targets = wait_until("window-1 as a drag target of main", lambda: self.driver.invoke(
            "window_drag_targets", {"exclude": "main"})["ok"])
        self.assertEqual([t["label"] for t in targets], ["window-1"])
        t = targets[0]
        point = {"x": t["x"] + t["w"] / 2, "y": t["y"] + t["h"] / 2, "exclude": "main"}
        self.assertEqual(self.driver.invoke("window_at_screen_point", point), {"ok": "window-1"})
        self.assertEqual(self.driver.invoke("window_at_screen_point", {"x": 5000, "y": 5000, "exclude": ""}),
                         {"ok": None})
        self.assertEqual(self.driver.invoke("attach_tabs", {"args": {
            "tab_ids": [], "target_label": "window-1", "payload": None}}), {"ok": []})
        self.assertEqual(self.driver.invoke("attach_tabs", {"args": {
            "tab_ids": [99], "target_label": "window-1", "payload": None}}), {"err": "tab 99 not found"})

    def test_tab_commands_drive_a_real_shell(self):
        self.launch()
        self.switch_to_label("main")
        spawned = self.driver.invoke("spawn_tab", {"args": {
            "cols": 80, "rows": 24, "cell_width_px": 8, "cell_height_px": 16, "cwd": None}})
        self.assertIn("ok", spawned, spawned)
        tab_id = spawned["ok"]
        self.assertIn(tab_id, [t["id"] for t in self.driver.invoke("list_tabs", {})["ok"]])
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        self.assertEqual(self.driver.invoke("write_input", {"tabId": tab_id, "bytes": list(b"echo cols=$(tput cols)\r")}),
                         {"ok": None})
        wait_until("the shell's answer in a frame", lambda: self.frame_shows(tab_id, "cols=80"))
        self.assertEqual(self.driver.invoke("write_input", {"tabId": 9999, "bytes": [65]}),
                         {"err": "tab 9999 not found"})

    def first_tab_of_main(self):
        self.switch_to_label("main")
        wait_until("the first tab of main", lambda: (self.driver.invoke(
            "bootstrap_window", {"label": "main"}).get("ok") or {}).get("tabs"))
        return self.driver.invoke("list_tabs", {})["ok"][0]["id"]

    def tab_ids(self):
        return [t["id"] for t in self.driver.invoke("list_tabs", {})["ok"]]

    def test_an_attached_tab_moves_with_its_frames_into_the_torn_off_window(self):
        self.launch()
        tab_id = self.first_tab_of_main()
        self.wait_for_ready_reserve("window-1")
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        self.switch_to_label("main")
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        self.assertEqual(self.driver.invoke("tear_off_window", {"args": {
            "screen_x": 500, "screen_y": 400, "width": 640, "height": 400}}), {"ok": "window-1"})
        moved = self.driver.invoke("attach_tabs", {"args": {
            "tab_ids": [tab_id], "target_label": "window-1", "payload": None}})
        self.assertEqual([t["id"] for t in moved["ok"]], [tab_id], moved)
        self.switch_to_label("window-1")
        self.assertEqual(self.driver.invoke("write_input", {"tabId": tab_id, "bytes": list(b"echo moved-$((6*7))\r")}),
                         {"ok": None})
        wait_until("the moved tab's frame in window-1", lambda: self.frame_shows(tab_id, "moved-42"))
        self.switch_to_label("main")
        self.assertFalse(self.frame_shows(tab_id, "moved-42"), "main still gets the moved tab's frames")

    def test_destroying_a_window_ends_its_tabs(self):
        self.launch()
        self.first_tab_of_main()
        self.wait_for_ready_reserve("window-1")
        self.switch_to_label("main")
        self.assertEqual(self.driver.invoke("open_new_window"), {"ok": None})
        self.switch_to_label("window-1")
        spawned = self.driver.invoke("spawn_tab", {"args": {
            "cols": 80, "rows": 24, "cell_width_px": 8, "cell_height_px": 16, "cwd": None}})
        self.assertIn("ok", spawned, spawned)
        tab_id = spawned["ok"]
        self.assertIn(tab_id, self.tab_ids())
        self.driver.execute("setTimeout(() => window.__TOLMO__.invoke('plugin:window|destroy'), 200);")
        wait_until("window-1 to be gone", lambda: not self.handles_with_label("window-1"))
        self.switch_to_label("main")
        wait_until("the destroyed window's tab to end", lambda: tab_id not in self.tab_ids())
        self.assertEqual(self.driver.invoke("write_input", {"tabId": tab_id, "bytes": [65]}),
                         {"err": f"tab {tab_id} not found"})
        self.assertEqual(len(self.tab_ids()), 1)

    def focus_main_terminal(self):
        [xid] = wait_until("main alone on screen", self.desktop.visible_windows)
        self.desktop.xdotool("windowactivate", "--sync", xid)
        self.desktop.click_at(xid, {"x": 480, "y": 300})
        return xid

    def test_typed_keys_reach_the_shell_and_page_shortcuts_do_not(self):
        self.launch()
        tab_id = self.first_tab_of_main()
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        self.focus_main_terminal()
        self.desktop.type_text("cat -v", delay_ms=30)
        self.desktop.key("Return")
        wait_until("the shell to echo the typed command", lambda: self.frame_shows(tab_id, "cat -v"))
        self.desktop.key("Up", "Return")
        wait_until("Up to reach cat as its escape sequence", lambda: self.frame_shows(tab_id, "^[[A"))
        # Split Right (Ctrl+Shift+D off the Mac) is the page's: on an empty line cat would take
        # Ctrl+D as the end of its input.
        self.desktop.key("ctrl+shift+d")
        wait_until("the split's new tab", lambda: len(self.tab_ids()) == 2)
        self.assertEqual(self.driver.invoke("write_input", {"tabId": tab_id, "bytes": list(b"still-$((6*7))\r")}),
                         {"ok": None})
        # The terminal echoes the line, then cat writes it back.
        wait_until("cat to echo the line", lambda: self.frame_shows(tab_id, "still-$((6*7))", times=2))
        self.assertFalse(self.frame_shows(tab_id, "still-42"), "the shell got Ctrl+D and ran the line")

    def run_in_tab(self, tab_id, line):
        self.assertEqual(self.driver.invoke("write_input", {"tabId": tab_id, "bytes": list(line.encode() + b"\r")}),
                         {"ok": None})

    def latest_frame(self, tab_id):
        frames = [p for name, p in self.driver.execute("return window.__e2eEvents || [];")
                  if name == "terminal:render" and p.get("tab_id") == tab_id]
        return frames[-1] if frames else None

    def test_clicks_reach_a_program_that_asked_for_mouse_reports(self):
        self.launch()
        tab_id = self.first_tab_of_main()
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        self.run_in_tab(tab_id, "printf '\\e[?1000h'; od -c")
        wait_until("the terminal to report mouse tracking",
                   lambda: (self.latest_frame(tab_id) or {}).get("mouse_tracking"))
        xid = self.focus_main_terminal()
        self.desktop.xdotool("mousemove", "--window", xid, "200", "200", "click", "1", "click", "1")
        # The terminal echoes each report as it arrives; od gets them when the line ends (Ctrl+D).
        wait_until("the reports echoed", lambda: self.frame_shows(tab_id, "^[[M", times=4))
        self.run_in_tab(tab_id, "\x04")
        wait_until("od to print the mouse reports", lambda: self.frame_shows(tab_id, "033   [   M"))

    def drag_select_fourth_row(self, tab_id, command, text):
        """Runs a command that prints the text on the fourth row, below the pane's title strip, and
        selects that row by a drag from its first cell into the blanks after it."""
        self.run_in_tab(tab_id, f"clear; printf '\\n\\n\\n'; {command}")
        wait_until("the line on the fourth row", lambda: (lambda f: f and frame_text(f)[3 * f["cols"]:].startswith(
            text))(self.latest_frame(tab_id)))
        xid = self.focus_main_terminal()
        # Rows are 16 px from the canvas's top.
        top = self.driver.execute("return document.getElementById('terminal-canvas').getBoundingClientRect().top;")
        y = str(int(top + 3 * 16 + 8))
        self.desktop.xdotool("mousemove", "--window", xid, "5", y, "mousedown", "1",
                             "mousemove", "--window", xid, "200", y,
                             "mousemove", "--window", xid, "400", y, "mouseup", "1")
        return xid

    def desktop_clipboard(self):
        return self.desktop.run(["xclip", "-selection", "clipboard", "-o"]).stdout.strip()

    def test_a_drag_selection_reaches_the_desktop_clipboard(self):
        self.launch()
        tab_id = self.first_tab_of_main()
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        self.drag_select_fourth_row(tab_id, "echo drag-$((6*7))-me", "drag-42-me")
        wait_until("xclip to read the selection", lambda: self.desktop_clipboard() == "drag-42-me")

    def take_clipboard_elsewhere(self, text):
        """Another program takes the desktop clipboard with the text."""
        xclip = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"], env=self.desktop.env,
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 text=True)
        self.addCleanup(lambda: (xclip.terminate(), xclip.wait()))
        xclip.stdin.write(text)
        xclip.stdin.close()
        wait_until("the other program's text", lambda: self.desktop_clipboard() == text)

    def test_the_terminal_menu_and_the_copy_keys_copy_the_selection_to_the_desktop_clipboard(self):
        self.launch()
        tab_id = self.first_tab_of_main()
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        xid = self.drag_select_fourth_row(tab_id, "echo menu-$((6*7))-copy", "menu-42-copy")
        wait_until("the selection copied on release", lambda: self.desktop_clipboard() == "menu-42-copy")
        self.take_clipboard_elsewhere("from another program")
        self.desktop.click_at(xid, {"x": 480, "y": 300}, button="3")
        wait_until("the terminal menu", lambda: "Copy" in [i["text"] for i in menu_items(self.driver)])
        click_menu_item(self.desktop, self.driver, xid, "Copy")
        wait_until("the menu's Copy in the clipboard", lambda: self.desktop_clipboard() == "menu-42-copy")
        self.take_clipboard_elsewhere("from yet another program")
        self.desktop.key("ctrl+shift+c")
        wait_until("the copy keys' text in the clipboard", lambda: self.desktop_clipboard() == "menu-42-copy")

    def test_the_terminal_menu_splits_left_in_the_clicked_panes_folder(self):
        self.launch()
        tab_id = self.first_tab_of_main()
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        folder = os.path.join(self.desktop.root, "home", "menu split")
        os.makedirs(folder)
        self.run_in_tab(tab_id, f"cd '{folder}'")
        wait_until("the shell in the folder", lambda: self.frame_shows(tab_id, "menu split"))
        xid = self.focus_main_terminal()
        self.desktop.click_at(xid, {"x": 480, "y": 300}, button="3")
        wait_until("the page's own terminal menu", lambda: [i["text"] for i in menu_items(self.driver)] ==
                   ["Copy", "Paste", "Split", "Move to New Tab", "Close Terminal"])
        click_menu_item(self.desktop, self.driver, xid, "Split")
        click_menu_item(self.desktop, self.driver, xid, "Left")
        [new_tab] = wait_until("the split's new tab", lambda: [t for t in self.tab_ids() if t != tab_id])
        self.run_in_tab(new_tab, "pwd")
        wait_until("the new pane to start in the clicked pane's folder",
                   lambda: self.frame_shows(new_tab, folder, times=1))

    def test_the_terminal_menu_pastes_the_desktop_clipboard_into_the_shell(self):
        self.launch()
        tab_id = self.first_tab_of_main()
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        self.take_clipboard_elsewhere("echo pasted-$((6*7))")
        xid = self.focus_main_terminal()
        self.desktop.click_at(xid, {"x": 480, "y": 300}, button="3")
        click_menu_item(self.desktop, self.driver, xid, "Paste")
        wait_until("the pasted text at the prompt", lambda: self.frame_shows(tab_id, "echo pasted-$((6*7))"))
        self.desktop.key("Return")
        wait_until("the shell to run the pasted command", lambda: self.frame_shows(tab_id, "pasted-42"))

    def test_kitty_graphics_get_no_answer_and_later_output_is_drawn(self):
        # The probe image tools make: a graphics query and an image, then a device attributes request,
        # whose answer ends the reading. A terminal that draws images answers the graphics first.
        probe = os.path.join(self.desktop.root, "graphics_probe.py")
        with open(probe, "w") as f:
            f.write(GRAPHICS_PROBE)
        self.launch()
        tab_id = self.first_tab_of_main()
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        self.run_in_tab(tab_id, f"python3 {probe}")
        wait_until("the output after the probe", lambda: self.frame_shows(tab_id, "drawn-42"))
        text = frame_text(self.latest_frame(tab_id))
        reply = text[text.index("reply:"):].split(" ")[0]
        self.assertTrue(reply.startswith("reply:^[[?"), reply)
        self.assertNotIn("_G", text)

    def test_prepare_for_update_leaves_only_the_calling_window(self):
        self.launch()
        self.wait_for_ready_reserve("window-1")
        self.switch_to_label("main")
        self.assertEqual(self.driver.invoke("prepare_for_update", {"currentLabel": "window-1"}),
                         {"err": "window main cannot act on window window-1"})
        self.assertEqual(self.driver.invoke("prepare_for_update", {"currentLabel": "main"}), {"ok": None})
        wait_until("the reserve to be gone", lambda: not self.handles_with_label("window-1"))
        self.switch_to_label("main")
        self.assertEqual(len(self.desktop.visible_windows()), 1)

    def test_second_start_opens_a_blank_window(self):
        self.launch()
        second = self.desktop.run([BINARY, "--ignored", "arguments"], timeout=30)
        self.assertEqual(second.returncode, 0, second.stderr)
        wait_until("two visible windows", lambda: len(self.desktop.visible_windows()) == 2)

    def test_destroying_the_last_window_in_use_ends_the_process(self):
        self.launch()
        self.wait_for_ready_reserve("window-1")
        pids = subprocess.run(["pgrep", "-f", "-x", BINARY], capture_output=True, text=True).stdout.split()
        self.assertTrue(pids)
        self.switch_to_label("main")
        # After the script has answered: the window and the process go with it.
        self.driver.execute("setTimeout(() => window.__TOLMO__.invoke('plugin:window|destroy'), 200);")
        wait_until("the process to end", lambda: not any(map(running, pids)), timeout=30)

    def test_menu_quit_ends_the_process(self):
        self.launch()
        self.wait_for_ready_reserve("window-1")
        pids = subprocess.run(["pgrep", "-f", "-x", BINARY], capture_output=True, text=True).stdout.split()
        self.assertTrue(pids)
        # The menu items are the application's actions on the session bus.
        app_id = os.environ["TOLMO_APP_ID"]
        done = self.desktop.run(["gdbus", "call", "--session", "--dest", app_id,
                                 "--object-path", "/" + app_id.replace(".", "/"),
                                 "--method", "org.gtk.Actions.Activate",
                                 "quit", "[]", "{}"], timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        wait_until("the process to end", lambda: not any(map(running, pids)), timeout=30)


class StartupLogTest(unittest.TestCase):
    """The start-up lines, read from the program's standard error."""

    def setUp(self):
        if not os.access(BINARY, os.X_OK):
            self.fail(f"TOLMO_BINARY does not name the built program: {BINARY!r}")
        self.desktop = Desktop(ARTIFACTS).start()
        self.addCleanup(self.desktop.stop)
        self.data_dir = self.desktop.env["TOLMO_DATA_DIR"]

    def start_and_read_log(self):
        """This run's part of the log; the artifacts log keeps earlier runs."""
        log_path = os.path.join(ARTIFACTS, "webdriver.log")
        earlier = os.path.getsize(log_path) if os.path.exists(log_path) else 0
        driver = WebDriver(self.desktop, BINARY)
        self.addCleanup(driver.quit)
        driver.wait_for_page()
        wait_until("the main window's first tab", lambda: (driver.invoke(
            "bootstrap_window", {"label": "main"}).get("ok") or {}).get("tabs"))
        return driver.log_text()[earlier:]

    def test_a_boot_key_that_cannot_be_read_is_logged_and_the_window_comes_up_with_secrets_locked(self):
        with open(os.path.join(self.data_dir, "vault.key"), "w") as f:
            f.write("not a key\n")
        log_path = os.path.join(ARTIFACTS, "webdriver.log")
        failed = LogWatch(log_path, "[vault] startup unlock failed: ")
        driver = WebDriver(self.desktop, BINARY)
        self.addCleanup(driver.quit)
        driver.wait_for_page()
        failed.wait()
        lines = [l for l in driver.log_text()[failed.offset:].splitlines()
                 if l.startswith("[vault] startup unlock failed: ")]
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("has wrong length", lines[0])
        self.assertTrue(lines[0].endswith("; continuing with secrets locked"), lines[0])
        # The page hears the same failure, and its window still shows the first tab.
        self.assertIn("has wrong length", driver.invoke("get_vault_unlock")["err"])
        wait_until("the main window's first tab", lambda: (driver.invoke(
            "bootstrap_window", {"label": "main"}).get("ok") or {}).get("tabs"))

    def test_the_first_reserve_is_built_only_after_the_main_window_has_drawn_its_first_frame(self):
        self.desktop.env["TOLMO_STARTUP_TIMELINE"] = "1"
        log = LogWatch(os.path.join(ARTIFACTS, "webdriver.log"), "[startup] first reserve building ")
        driver = WebDriver(self.desktop, BINARY)
        self.addCleanup(driver.quit)
        driver.wait_for_page()
        log.wait()
        line = next(l for l in driver.log_text()[log.offset:].splitlines()
                    if l.startswith("[startup] first reserve building "))
        built_at = float(re.search(r"\(wall ([0-9.]+)\)", line).group(1))
        drawn_at = driver.execute("return window.__tolmoFrameStages().firstDrawAt;")
        self.assertIsNotNone(drawn_at, "a reserve was prepared before the main window drew anything")
        self.assertLess(drawn_at, built_at)

    def test_no_database_logs_nothing_about_reconciliation(self):
        self.assertNotIn("[db-compat]", self.start_and_read_log())

    def test_records_from_a_newer_build_are_registered_as_placeholders_in_order(self):
        db = sqlite3.connect(os.path.join(self.data_dir, "tolmo.db"))
        db.execute("CREATE TABLE _tolmo_migrations (version BIGINT PRIMARY KEY, description TEXT NOT NULL,"
                   " installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, success BOOLEAN NOT NULL,"
                   " checksum BLOB NOT NULL, execution_time BIGINT NOT NULL)")
        for v in (12, 10):
            db.execute("INSERT INTO _tolmo_migrations VALUES (?, 'newer', CURRENT_TIMESTAMP, 1, x'00', 0)", (v,))
        db.commit()
        db.close()
        log = self.start_and_read_log()
        line = "[db-compat] DB has migration {} from a newer build; registering placeholder so init can proceed"
        self.assertIn(line.format(10), log)
        self.assertIn(line.format(12), log)
        self.assertLess(log.index(line.format(10)), log.index(line.format(12)))

    def test_a_broken_config_is_logged_and_left_untouched(self):
        path = os.path.join(self.data_dir, "config.toml")
        with open(path, "w") as f:
            f.write("font_size = = broken\n")
        log = self.start_and_read_log()
        lines = [l for l in log.splitlines() if l.startswith("[config] load failed: ")]
        self.assertEqual(len(lines), 1, log)
        self.assertTrue(lines[0].endswith("; using defaults"), lines[0])
        with open(path) as f:
            self.assertEqual(f.read(), "font_size = = broken\n")


    def test_a_broken_config_survives_a_settings_change(self):
        path = os.path.join(self.data_dir, "config.toml")
        with open(path, "w") as f:
            f.write("font_size = = broken\n")
        log_path = os.path.join(ARTIFACTS, "webdriver.log")
        earlier = os.path.getsize(log_path) if os.path.exists(log_path) else 0
        driver = WebDriver(self.desktop, BINARY)
        self.addCleanup(driver.quit)
        driver.wait_for_page()
        self.assertEqual(driver.invoke("set_keybindings", {"keybindings": {"tab.new": "Ctrl+T"}}), {"ok": None})
        kept = [name for name in os.listdir(self.data_dir) if name.startswith("config.toml.broken-")]
        self.assertEqual(len(kept), 1, os.listdir(self.data_dir))
        self.assertRegex(kept[0], r"^config\.toml\.broken-[0-9]+$")
        with open(os.path.join(self.data_dir, kept[0])) as f:
            self.assertEqual(f.read(), "font_size = = broken\n")
        with open(path) as f:
            self.assertIn('"tab.new" = "Ctrl+T"', f.read())
        log = driver.log_text()[earlier:]
        self.assertIn(f"[config] {path} failed to load at start; kept as {os.path.join(self.data_dir, kept[0])}", log)

    def test_a_fresh_data_folder_and_its_files_are_the_users_alone(self):
        fresh = os.path.join(self.data_dir, "fresh", "Tolmo")
        self.desktop.env["TOLMO_DATA_DIR"] = fresh
        mask = os.umask(0o022)
        self.addCleanup(os.umask, mask)
        driver = WebDriver(self.desktop, BINARY)
        self.addCleanup(driver.quit)
        driver.wait_for_page()
        db = "sqlite:" + os.path.join(fresh, "tolmo.db")
        self.assertEqual(driver.invoke("plugin:sql|load", {"db": db}), {"ok": db})
        self.assertEqual(stat.S_IMODE(os.stat(fresh).st_mode), 0o700)
        for name in ("tolmo.db", "config.toml"):
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(fresh, name)).st_mode), 0o600, name)

if __name__ == "__main__":
    unittest.main()
