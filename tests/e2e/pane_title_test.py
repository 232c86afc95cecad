"""End-to-end tests of a pane's title pill in the real window: the strip along
a pane's top edge leaves the top terminal row to the pointer (selection,
mouse reports), and the pill that shows after a hover drags the pane."""

import re
import unittest

import app_test
import page_shell_test
from tolmo_e2e import wait_until

# The client rectangle of the index-th pane's overlay, strip and pill, and whether the pill is shown.
PANE_PARTS = (
    "const o = document.querySelectorAll('.pane-overlay')[arguments[0]];"
    "if (!o) return null;"
    "const box = e => { const r = e.getBoundingClientRect();"
    " return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height}; };"
    "const pill = o.querySelector('.pane-pill');"
    "return {pane: box(o), strip: box(o.querySelector('.pane-titlebar')), pill: box(pill),"
    " pillShown: pill.getClientRects().length > 0 && getComputedStyle(pill).opacity === '1'};")

# What the pointer would hit at a client point.
HIT = ("const e = document.elementFromPoint(arguments[0], arguments[1]);"
       "return e ? (e.id || e.className || e.tagName) : null;")


class PaneTitleTest(unittest.TestCase):
    setUp = app_test.AppTest.setUp
    launch = app_test.AppTest.launch
    finish_onboarding = app_test.AppTest.finish_onboarding
    switch_to_label = app_test.AppTest.switch_to_label
    first_tab_of_main = app_test.AppTest.first_tab_of_main
    frame_shows = app_test.AppTest.frame_shows
    run_in_tab = app_test.AppTest.run_in_tab
    latest_frame = app_test.AppTest.latest_frame
    tab_ids = app_test.AppTest.tab_ids
    focus_main_terminal = app_test.AppTest.focus_main_terminal
    pills = page_shell_test.PageShellTest.pills
    drag = page_shell_test.PageShellTest.drag
    start = page_shell_test.PageShellTest.start

    def parts(self, index=0):
        return self.driver.execute(PANE_PARTS, index)

    def row0_point(self, x):
        """A client point on the top terminal row of the lone pane, x pixels into the canvas."""
        canvas = self.driver.execute(
            "const r = document.getElementById('terminal-canvas').getBoundingClientRect();"
            "return {left: r.left, top: r.top};")
        return {"x": canvas["left"] + x, "y": canvas["top"] + 8}

    def test_a_drag_across_the_top_row_of_a_lone_pane_selects_its_text(self):
        tab_id, xid = self.start()
        self.run_in_tab(tab_id, "clear; echo top-$((6*7))-row")
        wait_until("the line on the top row",
                   lambda: (lambda f: f and app_test.frame_text(f).startswith("top-42-row"))(self.latest_frame(tab_id)))
        start, end = self.row0_point(5), self.row0_point(200)
        strip = self.parts()["strip"]
        self.assertGreaterEqual(start["y"], strip["top"])
        self.assertLess(start["y"], strip["bottom"], "the top row lies under the title strip")
        self.assertEqual(self.driver.execute(HIT, start["x"], start["y"]), "terminal-canvas")
        self.desktop.xdotool("mousemove", "--window", xid, str(int(start["x"])), str(int(start["y"])),
                             "mousedown", "1",
                             "mousemove", "--window", xid, "100", str(int(start["y"])),
                             "mousemove", "--window", xid, str(int(end["x"])), str(int(end["y"])), "mouseup", "1")
        wait_until("xclip to read the selection", lambda: self.desktop.run(
            ["xclip", "-selection", "clipboard", "-o"]).stdout.strip() == "top-42-row")

    def test_a_click_on_the_top_row_reaches_a_program_that_tracks_the_mouse(self):
        tab_id, xid = self.start()
        self.run_in_tab(tab_id, "clear; printf '\\e[?1000h'; cat")
        wait_until("the terminal to report mouse tracking",
                   lambda: (self.latest_frame(tab_id) or {}).get("mouse_tracking"))
        point = self.row0_point(40)
        self.desktop.click_at(xid, point)
        # The line discipline echoes the report: ESC [ M, the button, the column, then the row, "!" for the top one.
        wait_until("the report of a press on the top row", lambda: re.search(
            r"\^\[\[M .!", app_test.frame_text(self.latest_frame(tab_id) or {})))

    def test_the_pill_shows_after_a_hover_and_drags_the_pane_into_a_tab_of_its_own(self):
        first, xid = self.start()
        self.desktop.key("ctrl+shift+d")
        [second] = wait_until("the split's new pane", lambda: [t for t in self.tab_ids() if t != first])
        wait_until("two panes side by side", lambda: self.parts(1))
        parts = self.parts(0)
        self.assertFalse(parts["pillShown"])
        strip = parts["strip"]
        # The band the pointer rests on is the pill's height with its padding, also while the pill is hidden.
        self.assertEqual(strip["height"], 34)
        self.desktop.move_to(xid, {"x": strip["left"] + strip["width"] / 2, "y": strip["top"] + 28})
        parts = wait_until("the pill to show", lambda: (lambda p: p if p["pillShown"] else None)(self.parts(0)))
        pill = parts["pill"]
        self.assertLessEqual(pill["width"], 240)
        # Beside the pill the strip still lets the pointer through to the canvas.
        self.assertEqual(self.driver.execute(HIT, strip["left"] + 4, strip["top"] + 6), "terminal-canvas")
        self.assertIn("pane-pill", self.driver.execute(HIT, pill["left"] + 4, pill["top"] + pill["height"] / 2))
        self.assertEqual(len(self.pills()), 1)
        bar = self.driver.execute("const r = document.querySelector('.tab-bar').getBoundingClientRect();"
                                  "return {x: r.left + r.width / 2, y: r.top + r.height / 2};")
        grip = {"x": pill["left"] + 4, "y": pill["top"] + pill["height"] / 2}
        self.drag(xid, grip, [{"x": grip["x"] + 10, "y": grip["y"] + 10}, {"x": bar["x"], "y": bar["y"] + 20}, bar])
        wait_until("the dragged pane in a tab of its own", lambda: len(self.pills()) == 2)
        wait_until("one pane left in the first tab", lambda: self.parts(1) is None)
        self.assertEqual(sorted(self.tab_ids()), sorted([first, second]))


if __name__ == "__main__":
    unittest.main()
