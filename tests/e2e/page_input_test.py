"""End-to-end tests of the terminal's pointer, keyboard and clipboard input in the real window: copy
on a double click, a bracketed paste while the machine is busy, keys kept by an open dialog, and keys
that stay in the tab they were typed in. The real program with the real
page under Xvfb, driven by xdotool as a user would, the clipboard read back with xclip."""

import os
import sqlite3
import unittest

import app_test
import page_shell_test
import ssh_page_test
from app_test import frame_text
from tolmo_e2e import click_menu_item, load_the_machine, wait_until


class PageInputTest(unittest.TestCase):
    setUp = page_shell_test.PageShellTest.setUp
    fail_on_unhandled_rejections = app_test.AppTest.fail_on_unhandled_rejections
    launch = app_test.AppTest.launch
    finish_onboarding = app_test.AppTest.finish_onboarding
    switch_to_label = app_test.AppTest.switch_to_label
    first_tab_of_main = app_test.AppTest.first_tab_of_main
    focus_main_terminal = app_test.AppTest.focus_main_terminal
    run_in_tab = app_test.AppTest.run_in_tab
    latest_frame = app_test.AppTest.latest_frame
    frame_shows = app_test.AppTest.frame_shows
    desktop_clipboard = app_test.AppTest.desktop_clipboard
    take_clipboard_elsewhere = app_test.AppTest.take_clipboard_elsewhere
    start = page_shell_test.PageShellTest.start
    pills = page_shell_test.PageShellTest.pills
    settled_pills = page_shell_test.PageShellTest.settled_pills
    new_tab_by_key = page_shell_test.PageShellTest.new_tab_by_key
    tab_ids = app_test.AppTest.tab_ids
    connect_from_palette_without_tab = ssh_page_test.SshPageTest.connect_from_palette_without_tab

    load_the_machine = load_the_machine

    def run_cat(self, tab):
        self.run_in_tab(tab, "cat -v")
        wait_until("cat reading the terminal", lambda: (self.driver.invoke(
            "tab_foreground_process", {"tabId": tab}).get("ok") or {}).get("name") == "cat")

    def focus_in_dialog(self):
        return self.driver.execute(
            "const p = document.querySelector('.modal-panel'); return !!p && p.contains(document.activeElement);")

    def assert_cat_got_only_what_followed_the_dialog(self, tab, typed_into_dialog):
        """Types a line once the dialog has gone; the terminal echoes it and cat prints it again. A key that
        reached cat while the dialog was open would stand in those lines (an Escape as ^[, a Return as a line
        of its own)."""
        self.desktop.type_text("after")
        self.desktop.key("Return")
        wait_until("cat's copy of the line typed after the dialog", lambda: self.frame_shows(tab, "after", times=2))
        text = frame_text(self.latest_frame(tab))
        self.assertNotIn(typed_into_dialog, text)
        self.assertNotIn("^[", text)

    def fourth_row_starts_with(self, tab, text):
        frame = self.latest_frame(tab)
        return bool(frame) and frame_text(frame)[3 * frame["cols"]:].startswith(text)

    def test_twenty_double_clicks_in_a_row_each_copy_their_word(self):
        tab, xid = self.start()
        # Rows are 16 px from the canvas's top; the fourth row is below the pane's title strip.
        top = self.driver.execute("return document.getElementById('terminal-canvas').getBoundingClientRect().top;")
        y = str(int(top + 3 * 16 + 8))
        for i in range(20):
            word = f"word{i:02d}copy"
            self.driver.execute("window.__e2eEvents.length = 0;")  # only this round's frames are read
            self.run_in_tab(tab, f"clear; printf '\\n\\n\\n'; echo {word}")
            wait_until(f"{word} on the fourth row", lambda: self.fourth_row_starts_with(tab, word))
            # Alternating cells, so the next pair of clicks never counts as a third click of this one.
            x = str(5 + (i % 2) * 20)
            self.desktop.xdotool("mousemove", "--window", xid, x, y, "click", "--repeat", "2", "--delay", "20", "1")
            wait_until(f"double click {i + 1} to put {word} on the clipboard", lambda: self.desktop_clipboard() == word)
        self.assertNotIn("copy failed", self.driver.log_text())

    def test_a_bracketed_paste_arrives_whole_while_the_machine_is_loaded(self):
        tab, _ = self.start()
        self.take_clipboard_elsewhere("echo pasted-$((6*7))")
        # One read of the raw terminal takes what the first write brought: all of the paste, or the marker's
        # ESC alone when it came apart.
        self.run_in_tab(tab, "printf '\\e[?2004h'; stty -icanon -echo min 1 time 0; "
                             "dd bs=4096 count=1 2>/dev/null | cat -v; stty sane; printf '\\e[?2004l\\n'")
        wait_until("dd reading the terminal", lambda: (self.driver.invoke(
            "tab_foreground_process", {"tabId": tab}).get("ok") or {}).get("name") == "dd")
        self.load_the_machine()
        self.desktop.key("ctrl+shift+v")
        wait_until("the whole paste at cat -v", lambda: self.frame_shows(tab, "^[[200~echo pasted-$((6*7))^[[201~"))

    def test_keys_typed_after_escape_closed_the_notification_panel_reach_the_shell_alone(self):
        tab, xid = self.start()
        self.run_in_tab(tab, "cat -v")
        wait_until("cat reading the terminal", lambda: (self.driver.invoke(
            "tab_foreground_process", {"tabId": tab}).get("ok") or {}).get("name") == "cat")
        self.driver.dom_click(".bell-button")
        wait_until("the notification panel open", lambda: self.driver.execute(
            "return document.querySelector('.notification-panel') !== null;"))
        self.desktop.key("Escape")
        wait_until("the notification panel closed", lambda: self.driver.execute(
            "return document.querySelector('.notification-panel') === null;"))
        self.desktop.click_at(xid, {"x": 480, "y": 300})
        self.desktop.type_text("clear")
        self.desktop.key("Return")
        # The terminal echoes control bytes as ^x, and cat -v prints them so: an Escape that reached the
        # shell would stand before the word both times.
        wait_until("cat's copy of the typed line", lambda: self.frame_shows(tab, "clear", times=2))
        self.assertFalse(self.frame_shows(tab, "^["), frame_text(self.latest_frame(tab)))

    def test_an_open_dialog_keeps_every_key_from_the_program_behind_it(self):
        tab, xid = self.start()
        self.run_cat(tab)
        self.desktop.key("ctrl+shift+w")
        wait_until("the close question over cat", lambda: self.driver.execute(
            "const t = document.querySelector('.modal-title'); return t && t.textContent === 'Close tab?';"))
        wait_until("the focus in the dialog", self.focus_in_dialog)
        self.desktop.type_text("typed")
        self.desktop.key("Return", "Escape", "Tab", "Return")
        # Tab then Return is the dialog's own: it pressed the focused Cancel, and the keyboard went back.
        wait_until("the dialog closed by its Cancel", lambda: self.driver.execute(
            "return document.querySelector('.modal-panel') === null;"))
        self.assertIn(tab, self.tab_ids())
        self.assert_cat_got_only_what_followed_the_dialog(tab, "typed")

    def test_the_password_prompt_over_a_terminal_takes_the_typing_and_escape_gives_it_back(self):
        tab, xid = self.start()
        self.run_cat(tab)
        # A password host with nothing stored: the prompt comes before any connection is tried.
        db = sqlite3.connect(os.path.join(self.data_dir, "tolmo.db"))
        db.execute("INSERT INTO ssh_hosts (label, hostname, port, username, auth_method, created_at, updated_at)"
                   " VALUES ('nowhere', '127.0.0.1', 9, 'nobody', 'password', ?, ?)",
                   ("2026-01-01T00:00:00.000Z", "2026-01-01T00:00:00.000Z"))
        db.commit()
        db.close()
        self.connect_from_palette_without_tab("nowhere")
        wait_until("the prompt's field holding the focus", lambda: self.driver.execute(
            "const f = document.querySelector('[data-ssh-dialog=prompt] input');"
            "return !!f && document.activeElement === f;"))
        self.desktop.type_text("hunter2")
        wait_until("the typing in the prompt's field", lambda: self.driver.execute(
            "return document.querySelector('[data-ssh-dialog=prompt] input').value;") == "hunter2")
        self.desktop.key("Escape")
        wait_until("the prompt cancelled", lambda: self.driver.execute(
            "return document.querySelector('.modal-panel') === null;"))
        self.assert_cat_got_only_what_followed_the_dialog(tab, "hunter2")

    def test_keys_typed_just_before_a_click_on_another_tab_stay_in_their_tab(self):
        first, xid = self.start()
        second = self.new_tab_by_key(xid)
        first_pill, second_pill = self.settled_pills(2)
        self.load_the_machine(children=8)
        # Typed fast and followed at once by a click on the first tab: under load WebKit hands the click to
        # the page before the last keys.
        self.desktop.type_text("echo typed-in-the-second-$((6*7))\n", delay_ms=12)
        self.desktop.click_at(xid, first_pill)
        wait_until("the line's output in the second tab", lambda: self.frame_shows(second, "typed-in-the-second-42"))
        wait_until("the first tab active", lambda: self.driver.execute(
            "return Number(document.querySelector('.workspace-tab.active').dataset.tabId);") == first_pill["id"])
        # A right click and "Save Workspace…" right after typing: the keys are not the dialog's name.
        self.desktop.type_text("echo before-the-menu-$((6*7))\n", delay_ms=12)
        self.desktop.click_at(xid, first_pill, button="3")
        click_menu_item(self.desktop, self.driver, xid, "Save Workspace…")
        wait_until("the line's output in the first tab", lambda: self.frame_shows(first, "before-the-menu-42"))
        name = wait_until("the name field", lambda: self.driver.execute(
            "const f = document.querySelector('.save-workspace input'); return f && [f.value];"))
        self.assertEqual(name, [first_pill["label"]])
        self.assertFalse(self.frame_shows(first, "typed-in-the-second"), frame_text(self.latest_frame(first)))
        self.assertFalse(self.frame_shows(second, "before-the-menu"), frame_text(self.latest_frame(second)))

    def test_every_new_tab_press_opens_a_tab_while_the_machine_is_loaded(self):
        tab, _ = self.start()
        self.load_the_machine()
        self.desktop.xdotool("key", "--repeat", "4", "--delay", "700", "ctrl+shift+t")
        wait_until("a tab for each of the four presses", lambda: len(self.driver.invoke("list_tabs", {})["ok"]) == 5)
        # The last press's key events have been handled once its tab is listed; a dropped one would show as four.
        self.assertEqual(len(self.driver.execute(
            "return [...document.querySelectorAll('.tab-strip .workspace-tab')]"
            ".filter(e => !e.classList.contains('tab-leave-active'));")), 5)


if __name__ == "__main__":
    unittest.main()
