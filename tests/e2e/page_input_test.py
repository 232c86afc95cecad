"""End-to-end tests of the terminal's pointer and clipboard input in the real window: copy on a
double click, and a bracketed paste while the machine is busy. The real program with the real
page under Xvfb, driven by xdotool as a user would, the clipboard read back with xclip."""

import os
import unittest

import app_test
import page_shell_test
from app_test import frame_text
from tolmo_e2e import load_the_machine, wait_until


class PageInputTest(unittest.TestCase):
    setUp = app_test.AppTest.setUp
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

    load_the_machine = load_the_machine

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
