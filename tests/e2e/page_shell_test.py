"""End-to-end tests of the page shell in the real window: the tab bar and its
drags across windows, the close guard, saved workspaces, the command palette
and notifications. The real program with the real page under Xvfb, driven by
xdotool as a user would and read back through WebDriver."""

import json
import os
import re
import sqlite3
import time
import unittest

import app_test
from tolmo_e2e import RECORD_EVENTS, click_menu_item, load_the_machine, wait_until

ONE_SHELL = {"v": 1, "root": {"kind": "leaf", "origin": {"kind": "terminal", "title": "Terminal"}}}


def white_share(picture):
    """The share of near-white pixels (what a window shows before its page paints), sampled every 8 pixels."""
    points = [(x, y) for y in range(0, picture.height, 8) for x in range(0, picture.width, 8)]
    return sum(1 for x, y in points if min(picture.pixel(x, y)) > 230) / len(points)


TAB_PILLS = (
    "return [...document.querySelectorAll('.tab-strip .workspace-tab')]"
    ".filter(e => !e.classList.contains('tab-leave-active')).map(e => {"
    " const r = e.getBoundingClientRect();"
    " return {id: Number(e.dataset.tabId), label: e.querySelector('.tab-label').textContent,"
    " x: r.x + r.width / 2, y: r.y + r.height / 2, attention: !!e.querySelector('.attention-dot')}; });")


class PageShellTest(unittest.TestCase):
    fail_on_unhandled_rejections = app_test.AppTest.fail_on_unhandled_rejections
    launch = app_test.AppTest.launch
    finish_onboarding = app_test.AppTest.finish_onboarding
    switch_to_label = app_test.AppTest.switch_to_label
    handles_with_label = app_test.AppTest.handles_with_label
    wait_for_ready_reserve = app_test.AppTest.wait_for_ready_reserve
    first_tab_of_main = app_test.AppTest.first_tab_of_main
    frame_shows = app_test.AppTest.frame_shows
    run_in_tab = app_test.AppTest.run_in_tab
    tab_ids = app_test.AppTest.tab_ids
    latest_frame = app_test.AppTest.latest_frame
    focus_main_terminal = app_test.AppTest.focus_main_terminal

    def setUp(self):
        app_test.AppTest.setUp(self)
        self.fail_on_unhandled_rejections()

    # Reading the page.

    def pills(self):
        return self.driver.execute(TAB_PILLS)

    def settled_pills(self, count):
        """The pills once `count` of them stand still: none entering, the same places on two reads in a row."""
        last = [None]

        def still():
            now = self.pills() if self.driver.execute(
                "return !document.querySelector('.tab-strip .workspace-tab.tab-enter-active');") else None
            same = now is not None and len(now) == count and now == last[0]
            last[0] = now
            return now if same else None
        return wait_until(f"{count} pills standing still", still)

    def window_tabs(self, label):
        """The backend's tabs of a window, asked from that window's own page."""
        self.switch_to_label(label)
        return [t["id"] for t in self.driver.invoke("bootstrap_window", {"label": label})["ok"]["tabs"]]

    def text_of(self, selector):
        return self.driver.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;",
                                   selector)

    def window_origin(self, xid):
        """The screen position of a window's content."""
        g = self.desktop.window_geometry(xid)
        return g["X"], g["Y"]

    def xid_of(self, label):
        """The X window showing a page, found by its size and place among Tolmo's visible windows."""
        self.switch_to_label(label)
        size = self.driver.execute("return [window.innerWidth, window.innerHeight, window.screenX, window.screenY];")
        for xid in self.desktop.visible_windows():
            g = self.desktop.window_geometry(xid)
            if g["WIDTH"] == size[0] and g["HEIGHT"] == size[1] and abs(g["X"] - size[2]) < 80:
                return xid
        self.fail(f"no visible X window shows {label}")

    def frame_rectangle(self, xid):
        """A window's rectangle on the screen with the window manager's frame: left, top, width, height."""
        info = self.desktop.run(["xwininfo", "-id", xid]).stdout
        field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))
        extents = self.desktop.run(["xprop", "-id", xid, "_NET_FRAME_EXTENTS"]).stdout
        l, r, t, b = (int(v) for v in re.findall(r"\d+", extents.split("=", 1)[1])) if "=" in extents else (0, 0, 0, 0)
        return (field("Absolute upper-left X") - l, field("Absolute upper-left Y") - t,
                field("Width") + l + r, field("Height") + t + b)

    # Acting as a user.

    def drag(self, xid, start, stops, end_screen=None):
        """Presses at a client point, moves through client points (or a final screen point), releases.
        The pauses pace the gesture as a hand moves, so the page sees each step as a motion of its
        own; they wait for nothing, and the callers wait for the drag's outcome."""
        self.desktop.press_at(xid, start)
        for stop in stops:
            self.desktop.move_to(xid, stop)
            time.sleep(0.05)
        if end_screen is not None:
            sx, sy = end_screen
            for dx in (-6, -3, 0):
                self.desktop.xdotool("mousemove", str(int(sx + dx)), str(int(sy)))
                time.sleep(0.1)
        time.sleep(0.1)
        self.desktop.release()

    def new_tab_by_key(self, xid):
        before = set(self.tab_ids())
        self.desktop.key("ctrl+shift+t")
        return wait_until("the new tab", lambda: (set(self.tab_ids()) - before or [None]).pop())

    def start(self):
        self.launch()
        tab = self.first_tab_of_main()
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        return tab, self.focus_main_terminal()

    # The tab bar.

    def test_a_tab_dragged_along_the_bar_moves_before_the_tab_it_passes(self):
        _, xid = self.start()
        self.new_tab_by_key(xid)
        self.new_tab_by_key(xid)
        first, second, third = self.settled_pills(3)
        self.drag(xid, third, [{"x": third["x"] - 10, "y": third["y"]}, {"x": first["x"] - 30, "y": first["y"]},
                               {"x": first["x"] - 40, "y": first["y"]}])
        wait_until("the dragged tab first", lambda: [p["id"] for p in self.pills()] ==
                   [third["id"], first["id"], second["id"]])
        # The click that ends a drag does not switch tabs: the newest tab stays active.
        self.assertEqual(self.driver.execute(
            "return Number(document.querySelector('.workspace-tab.active').dataset.tabId);"), third["id"])

    def test_a_tab_torn_off_and_attached_keeps_its_shell_and_frames(self):
        first_tab, xid = self.start()
        self.wait_for_ready_reserve("window-1")
        self.switch_to_label("main")
        second_tab = self.new_tab_by_key(xid)
        pill = self.pills()[-1]
        ox, oy = self.window_origin(xid)
        width = self.driver.execute("return window.innerWidth;")
        # Out past the window's right edge, far from the press: a tear-off.
        target = (min(ox + width + 250, 1590), oy + 200)
        self.drag(xid, pill, [{"x": pill["x"] + 20, "y": pill["y"] + 20}], end_screen=target)
        wait_until("two visible windows", lambda: len(self.desktop.visible_windows()) == 2)
        self.assertEqual(wait_until("window-1 to show the torn-off tab", lambda: self.window_tabs("window-1") or None),
                         [second_tab])
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        self.run_in_tab(second_tab, "echo torn-$((6*7))")
        wait_until("the torn-off shell's frames in window-1", lambda: self.frame_shows(second_tab, "torn-42"))
        self.assertEqual(self.window_tabs("main"), [first_tab])

        # Main's remaining tab dropped onto window-1's tab bar, before the tab there.
        other = self.xid_of("window-1")
        self.switch_to_label("window-1")
        bar_pill = self.pills()[0]
        wx, wy = self.window_origin(other)
        self.switch_to_label("main")
        pill = self.pills()[0]
        self.drag(xid, pill, [{"x": pill["x"] + 20, "y": pill["y"] + 20}],
                  end_screen=(wx + bar_pill["x"] - 40, wy + bar_pill["y"]))
        wait_until("main to close with its last tab gone", lambda: not self.handles_with_label("main"))
        self.assertEqual(sorted(self.window_tabs("window-1")), sorted([first_tab, second_tab]))
        self.switch_to_label("window-1")
        wait_until("the moved tab placed before the one it was dropped on",
                   lambda: len(self.pills()) == 2 and self.pills()[1]["id"] == bar_pill["id"])
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        self.run_in_tab(first_tab, "echo attached-$((6*7))")
        wait_until("the attached shell's frames in window-1", lambda: self.frame_shows(first_tab, "attached-42"))

    def test_a_tab_torn_off_near_the_screens_corner_lands_inside_the_screen(self):
        _, xid = self.start()
        self.wait_for_ready_reserve("window-1")
        self.switch_to_label("main")
        torn = self.new_tab_by_key(xid)
        pill = self.pills()[-1]
        screen_w, screen_h = (int(v) for v in self.desktop.xdotool("getdisplaygeometry").split())
        # Released near the bottom right corner: a window centred there would run off the screen.
        self.drag(xid, pill, [{"x": pill["x"] + 20, "y": pill["y"] + 20}], end_screen=(screen_w - 40, screen_h - 10))
        self.assertEqual(wait_until("window-1 to show the torn-off tab", lambda: self.window_tabs("window-1") or None),
                         [torn])
        left, top, width, height = self.frame_rectangle(self.xid_of("window-1"))
        self.desktop.screenshot("torn-off-in-the-corner.png")
        self.assertGreaterEqual(left, 0)
        self.assertGreaterEqual(top, 0)
        self.assertLessEqual(left + width, screen_w)
        self.assertLessEqual(top + height, screen_h)

    def watch_torn_off_window(self, shown_before, label, released_at):
        """From the moment the torn-off window is mapped until its page has drawn, it shows no white;
        answers when it drew (wall clock)."""
        [torn] = wait_until("the torn-off window on screen",
                            lambda: [w for w in self.desktop.visible_windows() if w not in shown_before] or None)
        wait_until(f"{label}'s page", lambda: self.handles_with_label(label))
        self.switch_to_label(label)
        drawn_at = None
        while drawn_at is None:
            picture = self.desktop.picture("torn-off-while-busy.png", torn)
            self.assertLess(white_share(picture), 0.5, f"{label} shows white before its page has drawn")
            drawn_at = self.driver.execute("return window.__tolmoFrameStages().firstDrawAt;")
            self.assertLess(time.time() - released_at, 60, f"{label} never drew")
        return drawn_at / 1000

    def test_a_tab_torn_off_while_the_machine_is_busy_draws_soon_never_white_and_keeps_its_workspace_label(self):
        _, xid = self.start()
        self.wait_for_ready_reserve("window-1")
        self.switch_to_label("main")
        self.insert_saved_workspace("var/log", ONE_SHELL)
        load_the_machine(self)
        # The main window's own time under the same load: a saved workspace opened until its shell's
        # first frame is in the page.
        before = set(self.tab_ids())
        opened_at = time.time()
        self.open_plus_menu_entry(xid, "var/log")
        [restored] = wait_until("the restored shell", lambda: list(set(self.tab_ids()) - before) or None)
        wait_until("the restored shell's first frame in main", lambda: self.latest_frame(restored))
        main_took = time.time() - opened_at
        wait_until("the restored tab under its saved label", lambda: self.pills()[-1]["label"] == "var/log")

        pill = self.pills()[-1]
        ox, oy = self.window_origin(xid)
        width = self.driver.execute("return window.innerWidth;")
        self.drag(xid, pill, [{"x": pill["x"] + 20, "y": pill["y"] + 20}],
                  end_screen=(min(ox + width + 250, 1590), oy + 200))
        released_at = time.time()
        torn_took = self.watch_torn_off_window({xid}, "window-1", released_at) - released_at
        print(f"under load: main showed a new shell's frame in {main_took * 1000:.0f} ms, "
              f"the torn-off window drew its tab {torn_took * 1000:.0f} ms after the release", flush=True)
        # As soon as the main window would show a frame: within its time plus a second for the window itself.
        self.assertLess(torn_took, 2 * main_took + 1.0)
        self.assertEqual(self.window_tabs("window-1"), [restored])
        self.switch_to_label("window-1")
        self.assertEqual(wait_until("the moved tab's pill", lambda: self.pills() or None)[-1]["label"], "var/log")

    def test_a_tab_torn_off_while_no_reserve_is_ready_opens_a_window_that_never_shows_white(self):
        first_tab, xid = self.start()
        # The main window's own start: from the launch to its first frame drawn.
        drawn_at = wait_until("main's first draw", lambda: self.driver.execute(
            "return window.__tolmoFrameStages().firstDrawAt;"))
        main_start = drawn_at / 1000 - (time.time() - time.monotonic() + self.driver.launched_at)
        self.wait_for_ready_reserve("window-1")
        # The ready reserve is claimed elsewhere; the next one is still starting when the tab is torn off.
        self.switch_to_label("main")
        self.assertEqual(self.driver.invoke("open_new_window", {}), {"ok": None})
        self.desktop.xdotool("windowactivate", "--sync", xid)
        torn = self.new_tab_by_key(xid)
        load_the_machine(self)
        pill = self.pills()[-1]
        ox, oy = self.window_origin(xid)
        width = self.driver.execute("return window.innerWidth;")
        shown_before = set(self.desktop.visible_windows())
        self.drag(xid, pill, [{"x": pill["x"] + 20, "y": pill["y"] + 20}],
                  end_screen=(min(ox + width + 250, 1590), oy + 200))
        released_at = time.time()
        label = wait_until("the torn-off window in use", lambda: next(
            (t["label"] for t in self.driver.invoke("window_drag_targets", {"exclude": "main"})["ok"]
             if t["label"] != "window-1"), None))
        took = self.watch_torn_off_window(shown_before, label, released_at) - released_at
        print(f"under load: main's own start took {main_start * 1000:.0f} ms, {label} drew the torn-off tab "
              f"{took * 1000:.0f} ms after the release", flush=True)
        self.assertLess(took, 2 * main_start + 1.0)
        self.assertEqual(self.window_tabs(label), [torn])

    # The close guard.

    def test_closing_a_tab_with_a_running_program_asks_first(self):
        first_tab, xid = self.start()
        busy = self.new_tab_by_key(xid)
        self.run_in_tab(busy, "sleep 100")
        wait_until("sleep in the foreground", lambda: (self.driver.invoke(
            "tab_foreground_process", {"tabId": busy}).get("ok") or {}).get("name") == "sleep")
        # The new pill may still be growing in: its close button moves until it stands still.
        pills = self.settled_pills(2)
        close = self.driver.wait_centre("the busy tab's close button", ".tab-close", None, ".workspace-tab",
                                        len(pills) - 1)
        self.desktop.click_at(xid, close)
        message = wait_until("the guard's question", lambda: self.text_of(".confirm-message"))
        self.assertEqual(message, '"sleep" is still running in this tab. Close it anyway?')
        self.assertEqual(self.text_of(".modal-title"), "Close tab?")
        self.assertIn(busy, self.tab_ids())
        self.desktop.click_at(xid, self.driver.wait_centre("the guard's Close", ".confirm-actions button", "Close"))
        wait_until("the busy tab to close", lambda: busy not in self.tab_ids())
        wait_until("one pill left", lambda: len(self.pills()) == 1)
        self.assertIn(first_tab, self.tab_ids())

    def test_closing_the_last_panel_of_a_window_closes_the_window(self):
        self.launch()
        self.first_tab_of_main()
        self.wait_for_ready_reserve("window-1")
        self.switch_to_label("main")
        self.assertEqual(self.driver.invoke("open_panel_window", {"kind": "git", "desc": None, "title": None}),
                         {"ok": None})
        self.switch_to_label("window-1")
        wait_until("the git panel in window-1", lambda: self.driver.execute(
            "const p = document.querySelector('.panel-pane .git-panel'); return !!p && p.offsetParent !== null;"))
        self.driver.dom_click("button.pane-close[title='Close panel']")
        wait_until("window-1 to be gone", lambda: not self.handles_with_label("window-1"))
        self.switch_to_label("main")
        self.assertEqual(len(self.pills()), 1)

    def test_the_plus_tooltip_names_the_keys_that_open_a_tab(self):
        _, xid = self.start()
        title = self.driver.execute("return document.querySelector('.plus-button').title;")
        keys = title[title.index("(") + 1:title.index(")")]
        self.assertEqual(keys, "Ctrl+Shift+T")
        before = set(self.tab_ids())
        self.desktop.key(keys.lower())
        wait_until("the tab those keys open", lambda: set(self.tab_ids()) - before)

    # Saved workspaces.

    def save_active_tab_as(self, xid, name):
        pill = self.pills()[-1]
        self.desktop.click_at(xid, pill, button="3")
        click_menu_item(self.desktop, self.driver, xid, "Save Workspace…")
        self.desktop.click_at(xid, self.driver.wait_centre("the name field", ".save-workspace input"))
        self.desktop.key("ctrl+a")
        self.desktop.type_text(name)
        self.desktop.key("Return")
        wait_until("the dialog to close", lambda: self.driver.centre(".save-workspace input") is None)

    def insert_saved_workspace(self, label, tree):
        db = sqlite3.connect(os.path.join(self.data_dir, "tolmo.db"))
        db.execute("INSERT INTO saved_workspaces (label, tree_json, created_at, updated_at) VALUES (?, ?, ?, ?)",
                   (label, json.dumps(tree), "2026-01-01T00:00:00.000Z", "2026-01-01T00:00:00.000Z"))
        db.commit()
        db.close()

    def open_plus_menu_entry(self, xid, label):
        self.desktop.click_at(xid, self.driver.wait_centre("the plus button", ".plus-button"), button="3")
        entry = wait_until(f"the saved workspace {label}", lambda: self.driver.execute(
            "const e = [...document.querySelectorAll('.saved-workspace')]"
            ".find(e => e.querySelector('.tab-label').textContent === arguments[0]);"
            "if (!e) return null; const r = e.getBoundingClientRect();"
            "return {x: r.x + 40, y: r.y + r.height / 2};", label))
        self.desktop.click_at(xid, entry)

    def test_a_saved_workspace_reopens_its_shells_in_their_folders(self):
        first_tab, xid = self.start()
        home = os.path.join(self.desktop.root, "home")
        left, right = os.path.join(home, "left side"), os.path.join(home, "right side")
        os.makedirs(left)
        os.makedirs(right)
        self.run_in_tab(first_tab, f"cd '{left}'")
        self.desktop.key("ctrl+shift+d")
        [second] = wait_until("the split's pane", lambda: [t for t in self.tab_ids() if t != first_tab])
        self.run_in_tab(second, f"cd '{right}'")
        wait_until("both shells in their folders", lambda: self.driver.invoke("terminal_cwd", {"tabId": second})
                   .get("ok") == right and self.driver.invoke("terminal_cwd", {"tabId": first_tab}).get("ok") == left)
        self.save_active_tab_as(xid, "two folders")
        before = set(self.tab_ids())
        self.open_plus_menu_entry(xid, "two folders")
        restored = wait_until("two restored shells", lambda: (lambda n: n if len(n) == 2 else None)(
            sorted(set(self.tab_ids()) - before)))
        wait_until("the restored tab", lambda: len(self.pills()) == 2)
        cwds = [self.driver.invoke("terminal_cwd", {"tabId": t})["ok"] for t in restored]
        self.assertEqual(cwds, [left, right])
        for tab in restored:
            self.run_in_tab(tab, "pwd")
        wait_until("each restored shell to print its folder",
                   lambda: self.frame_shows(restored[0], left) and self.frame_shows(restored[1], right))
        # Their frames came in untitled: the tab keeps the saved label.
        self.assertEqual(self.pills()[-1]["label"], "two folders")
        # Nothing was typed into the restored shells: no "cd" ever reached them.
        self.assertFalse(any(self.frame_shows(t, "cd '") for t in restored))

    def test_a_saved_layout_with_a_bad_ratio_opens_nothing(self):
        first_tab, xid = self.start()
        tree = {"v": 1, "root": {"kind": "split", "dir": "h", "ratio": 1.5,
                                 "a": {"kind": "leaf", "origin": {"kind": "terminal", "title": "Terminal"}},
                                 "b": {"kind": "leaf", "origin": {"kind": "terminal", "title": "Terminal"}}}}
        self.insert_saved_workspace("broken", tree)
        pills_before = len(self.pills())
        self.open_plus_menu_entry(xid, "broken")
        toast = wait_until("the toast", lambda: self.driver.execute(
            "const t = document.querySelector('.toast-title'); return t ? t.textContent : null;"))
        self.assertEqual(toast, "Could not load workspace")
        self.assertEqual(self.tab_ids(), [first_tab])
        self.assertEqual(len(self.pills()), pills_before)

    # The command palette.

    def test_the_palette_finds_split_and_runs_it(self):
        first_tab, xid = self.start()
        self.desktop.key("ctrl+shift+k")
        wait_until("the palette's input", lambda: self.driver.execute(
            "return document.activeElement && document.activeElement.classList.contains('palette-input');"))
        self.desktop.type_text("split", delay_ms=40)
        titles = wait_until("the filtered rows", lambda: (lambda t: t if t and t[0] == "Split Down" else None)(
            self.driver.execute("return [...document.querySelectorAll('.palette-row .palette-title')]"
                                ".map(e => e.textContent);")))
        self.assertEqual(titles[:2], ["Split Down", "Split Right"])
        self.desktop.screenshot("palette.png", xid)
        self.assertIsNone(self.text_of(".palette-header"))
        self.desktop.key("Return")
        [second] = wait_until("the split's new pane", lambda: [t for t in self.tab_ids() if t != first_tab])
        self.assertIsNone(self.text_of(".palette-overlay"))
        panes = wait_until("two panes stacked", lambda: (lambda p: p if len(p) == 2 else None)(self.driver.execute(
            "return [...document.querySelectorAll('.pane-overlay')].map(e => e.getBoundingClientRect().y);")))
        self.assertLess(panes[0], panes[1])
        # The keyboard went back to the terminal: typed text reaches the new, focused shell.
        self.desktop.type_text("echo back-$((6*7))", delay_ms=30)
        self.desktop.key("Return")
        wait_until("the typed command's output", lambda: self.frame_shows(second, "back-42"))

    # Notifications.

    def test_background_bells_and_notifications_mark_the_tab_and_show_as_text(self):
        background, xid = self.start()
        # The backend lets one notification a second through for a tab: the second comes from another one.
        other_background = self.new_tab_by_key(xid)
        self.new_tab_by_key(xid)
        self.run_in_tab(background, "printf '\\a'")
        wait_until("the attention mark on the background tab",
                   lambda: any(p["id"] != self.pills()[-1]["id"] and p["attention"] for p in self.pills()))
        self.assertIsNone(self.text_of(".unread-badge"))
        title = "<img src=x onerror=window.__pwned=1>"
        self.run_in_tab(other_background, f"printf '\\e]777;notify;{title};<b>bold</b>\\a'")
        wait_until("the unread badge", lambda: self.text_of(".unread-badge") == "1")
        toast = wait_until("the toast", lambda: self.text_of(".toast-title"))
        self.assertEqual(toast, title)
        self.desktop.click_at(xid, self.driver.wait_centre("the bell", ".bell-button"))
        row = wait_until("the notification row", lambda: self.text_of(".notification-row .row-title"))
        self.desktop.screenshot("notifications.png", xid)
        self.assertEqual(row, title)
        self.assertEqual(self.text_of(".notification-row .row-detail"), "<b>bold</b>")
        self.assertEqual(self.driver.execute(
            "return document.querySelectorAll('.notification-panel img, .toast img, .notification-panel b').length;"), 0)
        self.assertIsNone(self.driver.execute("return window.__pwned === undefined ? null : window.__pwned;"))
        self.assertIsNone(self.text_of(".unread-badge"))


if __name__ == "__main__":
    unittest.main()
