"""End-to-end tests of the files and git panels in the real window: browsing,
renaming, new folders, deleting, rubber-band selection and drags between two
local panes on temporary folders; typing paths into the terminal; and the git
panel on a real repository built here. The real program under Xvfb, driven by
xdotool as a user would and read back through WebDriver and the file system."""

import os
import shutil
import subprocess
import unittest

import app_test
from tolmo_e2e import ICON_AND_TEXT_BOXES, RECORD_EVENTS, click_menu_item, icon_before_text_on_one_line, wait_until

PANEL = ".panel-pane .files-panel"
GIT = ".panel-pane .git-panel"


# Each entry row of a file list: its height and the vertical middle of every text in it (name first).
ROW_TEXT_LINES = (
    "const list = document.querySelector(arguments[0]);"
    "return [...list.querySelectorAll('tr.fb-row')].map(row => {"
    " const texts = [];"
    " const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);"
    " for (let n = walker.nextNode(); n; n = walker.nextNode()) {"
    "  if (!n.textContent.trim()) continue;"
    "  const range = document.createRange(); range.selectNodeContents(n);"
    "  const r = range.getBoundingClientRect(); texts.push(r.top + r.height / 2); }"
    " return {height: row.getBoundingClientRect().height, texts}; });")


class FilesPanelTest(unittest.TestCase):
    setUp = app_test.AppTest.setUp
    launch = app_test.AppTest.launch
    finish_onboarding = app_test.AppTest.finish_onboarding
    switch_to_label = app_test.AppTest.switch_to_label
    first_tab_of_main = app_test.AppTest.first_tab_of_main
    frame_shows = app_test.AppTest.frame_shows
    run_in_tab = app_test.AppTest.run_in_tab
    tab_ids = app_test.AppTest.tab_ids
    focus_main_terminal = app_test.AppTest.focus_main_terminal

    # Reading the page.

    def row_names(self, index=0):
        return self.driver.execute(
            "const p = document.querySelectorAll(arguments[0])[arguments[1]];"
            "return p ? [...p.querySelectorAll('tr[data-marquee-path] .fb-name')].map(e => e.textContent) : null;",
            PANEL, index)

    def selected_names(self, index=0):
        return self.driver.execute(
            "const p = document.querySelectorAll(arguments[0])[arguments[1]];"
            "return [...p.querySelectorAll('tr.fb-selected .fb-name')].map(e => e.textContent);", PANEL, index)

    def panel_cwd(self, index=0):
        return self.driver.execute(
            "const p = document.querySelectorAll(arguments[0])[arguments[1]];"
            "const l = p && p.querySelector('[data-sftp-list]'); return l ? l.dataset.sftpCwd : null;", PANEL, index)

    def error_line(self, root=PANEL, index=0):
        return self.driver.execute(
            "const p = document.querySelectorAll(arguments[0])[arguments[1]];"
            "const e = p && p.querySelector('.fb-error'); return e ? e.textContent : null;", root, index)

    # Acting as a user.

    def press_on_pane_bar(self, title):
        """A pane's title pill, with its buttons, shows once the pointer rests on the pane's top edge;
        the pane is the first terminal."""
        strip = self.driver.wait_centre("the first pane's title strip", ".pane-overlay .pane-titlebar")
        self.desktop.move_to(self.xid, {"x": strip["x"], "y": strip["top"] + 6})
        button = self.driver.wait_centre(f"the pane button {title}", f".pane-overlay button[title='{title}']")
        self.desktop.click_at(self.xid, button)

    def open_files_panel(self, count=1):
        self.press_on_pane_bar("Open file browser")
        wait_until("the files panel", lambda: self.driver.execute(
            "return document.querySelectorAll(arguments[0]).length;", PANEL) == count)

    def row(self, name, index=0):
        return self.driver.wait_centre(f"the row {name}", "tr[data-marquee-path] .fb-name", name, PANEL, index)

    def start_in(self, folder):
        """Launches with the first terminal in `folder`, so the panels open there."""
        self.launch()
        self.tab_id = self.first_tab_of_main()
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        self.run_in_tab(self.tab_id, f"cd '{folder}' && echo in-$((6*7))")
        wait_until("the shell in the folder", lambda: self.frame_shows(self.tab_id, "in-42"))
        self.xid = self.focus_main_terminal()

    def home(self, *parts):
        path = os.path.join(self.desktop.env["HOME"], *parts)
        os.makedirs(path, exist_ok=True)
        return path

    # Files.

    def test_browse_rename_new_folder_marquee_and_delete_with_its_confirmation(self):
        work = self.home("work")
        os.makedirs(os.path.join(work, "inner"))
        names = [f"file-{i:02d}.txt" for i in range(10)]
        for name in names:
            open(os.path.join(work, name), "w").close()
        self.start_in(work)
        self.open_files_panel()
        wait_until("the folder listed", lambda: self.row_names() == ["inner"] + names)

        # Folder and file rows stand equally high, their texts on one line.
        rows = self.driver.execute(ROW_TEXT_LINES, PANEL)
        self.assertEqual({r["height"] for r in rows}, {rows[0]["height"]}, rows)
        for r in rows:
            self.assertTrue(all(abs(c - r["texts"][0]) <= 1 for c in r["texts"]), r)

        # Into a folder and back through its ".." row.
        self.desktop.click_at(self.xid, self.row("inner"), times=2)
        wait_until("inside inner", lambda: self.panel_cwd() == os.path.join(work, "inner"))
        self.assertEqual(self.row_names(), [])
        boxes = wait_until("the .. row's icon and text", lambda: self.driver.execute(
            ICON_AND_TEXT_BOXES, "tr.fb-row td", "..", PANEL))
        self.assertTrue(icon_before_text_on_one_line(boxes), boxes)
        self.desktop.click_at(self.xid, self.driver.wait_centre("the .. row", "tr.fb-row td", "..", PANEL), times=2)
        wait_until("back in work", lambda: self.panel_cwd() == work)

        # Rename through the row menu.
        self.desktop.click_at(self.xid, self.row("file-00.txt"), button="3")
        click_menu_item(self.desktop, self.driver, self.xid, "Rename")
        wait_until("the rename field", lambda: self.driver.centre(".fb-inline-input", None, PANEL))
        self.desktop.key("ctrl+a")
        self.desktop.type_text("renamed.txt")
        self.desktop.key("Return")
        wait_until("the file renamed on disk", lambda: os.path.exists(os.path.join(work, "renamed.txt"))
                   and not os.path.exists(os.path.join(work, "file-00.txt")))

        # A new folder through More actions.
        self.desktop.click_at(self.xid, self.driver.wait_centre(
            "More actions", "button[title='More actions']", None, PANEL))
        click_menu_item(self.desktop, self.driver, self.xid, "New folder")
        wait_until("the new folder field",
                   lambda: self.driver.centre("input[placeholder='New folder name']", None, PANEL))
        self.desktop.type_text("made here")
        self.desktop.key("Return")
        wait_until("the folder made on disk", lambda: os.path.isdir(os.path.join(work, "made here")))
        wait_until("the new folder listed", lambda: "made here" in self.row_names())

        # A rubber band from below the last row up to the first file selects the ten files.
        listed = self.row_names()
        last = self.row(listed[-1])
        first_file = self.row("file-01.txt")
        start = {"x": last["x"] + 40, "y": last["bottom"] + 30}
        self.desktop.press_at(self.xid, start)
        for step in range(1, 6):
            y = start["y"] + (first_file["y"] - start["y"]) * step / 5
            self.desktop.move_to(self.xid, {"x": start["x"] - 60, "y": y})
        self.desktop.release()
        expected = sorted(n for n in listed if n.startswith("file-") or n == "renamed.txt")
        wait_until("the marquee's rows selected", lambda: sorted(self.selected_names()) == expected)

        # Delete them: the confirmation lists 8 names, then the rest as a count.
        self.desktop.click_at(self.xid, self.row("file-05.txt"), button="3")
        click_menu_item(self.desktop, self.driver, self.xid, "Delete 10 items")
        message = wait_until("the confirmation", lambda: self.driver.execute(
            "const m = document.querySelector('.modal-panel .confirm-message'); return m && m.textContent;"))
        lines = message.split("\n")
        self.assertEqual(lines[0], "Permanently delete these 10 items from disk?")
        self.assertEqual(len(lines), 10)
        self.assertTrue(all(line.startswith("• ") for line in lines[1:9]), lines)
        self.assertEqual(lines[9], "…and 2 more")
        self.assertEqual(self.driver.execute(
            "return document.querySelector('.modal-panel .modal-title').textContent;"), "Delete 10 items?")
        self.desktop.click_at(self.xid, self.driver.wait_still_centre(
            "the Delete button", ".modal-panel .confirm-actions button", "Delete"))
        wait_until("the files gone from disk", lambda: sorted(os.listdir(work)) == ["inner", "made here"])
        wait_until("the list refreshed", lambda: self.row_names() == ["inner", "made here"])

    def test_a_drag_moves_entries_between_two_local_panes(self):
        work = self.home("drag")
        dest = os.path.join(work, "dest")
        os.makedirs(dest)
        for name in ("move-me.txt", "stay.txt"):
            open(os.path.join(work, name), "w").close()
        self.start_in(work)
        self.open_files_panel()
        self.open_files_panel(count=2)
        wait_until("both panels in the folder", lambda: self.panel_cwd(0) == work and self.panel_cwd(1) == work)
        self.desktop.click_at(self.xid, self.row("dest", index=1), times=2)
        wait_until("the second panel in dest", lambda: self.panel_cwd(1) == dest)

        source = self.row("move-me.txt", index=0)
        target = self.driver.wait_centre("the second list", "[data-sftp-list]", None, PANEL, 1)
        self.desktop.press_at(self.xid, source)
        self.desktop.glide(self.xid, source, target, steps=7)
        wait_until("the drag's label", lambda: self.driver.execute(
            "const g = document.querySelector('.sftp-drag-ghost'); return g && g.textContent;") == "move-me.txt")
        wait_until("the target list ringed", lambda: self.driver.execute(
            "return document.querySelectorAll(arguments[0])[1].querySelector('.fb-list-ringed') !== null;", PANEL))
        self.desktop.release()
        wait_until("the file moved on disk", lambda: os.listdir(dest) == ["move-me.txt"])
        wait_until("the source list refreshed", lambda: self.row_names(0) == ["dest", "stay.txt"])
        self.desktop.click_at(self.xid, self.driver.wait_centre("Refresh", "button[title='Refresh']", None, PANEL, 1))
        wait_until("the target lists it", lambda: self.row_names(1) == ["move-me.txt"])

    def test_inserting_paths_refuses_control_characters_and_quotes_the_rest(self):
        work = self.home("paths")
        evil = "\x15touch pwned\r"
        plain = "it's a file.txt"
        for name in (evil, plain):
            open(os.path.join(work, name), "w").close()
        self.start_in(work)
        self.open_files_panel()
        wait_until("both files listed", lambda: sorted(self.row_names() or []) == sorted([evil, plain]))

        self.desktop.click_at(self.xid, self.row(evil.strip()), button="3")
        click_menu_item(self.desktop, self.driver, self.xid, "Insert path into terminal")
        wait_until("the refusal in the error line", lambda: (self.error_line() or "").startswith(
            "Not typed into the terminal:"))
        self.run_in_tab(self.tab_id, "echo after-$((6*7))")
        wait_until("the shell to run the next line", lambda: self.frame_shows(self.tab_id, "after-42"))
        self.assertFalse(os.path.exists(os.path.join(work, "pwned")), "the name's control characters ran a command")

        self.assertEqual(self.driver.invoke("write_input", {"tabId": self.tab_id, "bytes": list(b"ls -l ")}),
                         {"ok": None})
        self.desktop.click_at(self.xid, self.row(plain), button="3")
        click_menu_item(self.desktop, self.driver, self.xid, "Insert path into terminal")
        wait_until("the quoted path at the prompt", lambda: self.frame_shows(self.tab_id, "ls -l '"))
        self.run_in_tab(self.tab_id, "; echo ls-status-$?")
        wait_until("ls to list the file", lambda: self.frame_shows(self.tab_id, "ls-status-0"))
        self.assertTrue(self.frame_shows(self.tab_id, f"{work}/{plain}"))

    def test_cd_here_in_fish_enters_a_hostile_folder_and_runs_nothing(self):
        with open(os.path.join(self.data_dir, "config.toml"), "w") as f:
            f.write('shell = "/usr/bin/fish"\n')
        work = self.home("fishy")
        # Fish reads \' as a quote even inside single quotes: quoted the POSIX way, this ran touch.
        hostile = "x\\';touch PWNED;#"
        os.makedirs(os.path.join(work, hostile))
        self.launch()
        self.tab_id = self.first_tab_of_main()
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        self.run_in_tab(self.tab_id, f"cd '{work}'; echo in-(math 6 '*' 7)")
        wait_until("fish in the folder", lambda: self.frame_shows(self.tab_id, "in-42"))
        self.xid = self.focus_main_terminal()
        self.open_files_panel()
        wait_until("the hostile folder listed", lambda: self.row_names() == [hostile])

        self.desktop.click_at(self.xid, self.row(hostile), button="3")
        click_menu_item(self.desktop, self.driver, self.xid, "cd here in terminal")
        wait_until("fish in the hostile folder", lambda: self.driver.invoke(
            "terminal_cwd", {"tabId": self.tab_id}).get("ok") == os.path.join(work, hostile))
        self.run_in_tab(self.tab_id, "echo after-(math 6 '*' 7)")
        wait_until("fish to run the next line", lambda: self.frame_shows(self.tab_id, "after-42"))
        for folder in (work, os.path.join(work, hostile), self.desktop.env["HOME"]):
            self.assertFalse(os.path.exists(os.path.join(folder, "PWNED")), f"the folder's name ran touch in {folder}")

    # Git.

    def git(self, repo, *args):
        done = subprocess.run(["git", "-C", repo, *args], capture_output=True, text=True,
                              env={**self.desktop.env, "GIT_CONFIG_NOSYSTEM": "1"})
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.strip()

    def make_repo(self):
        repo = self.home("repo")
        self.git(repo, "init", "-q", "-b", "main")
        self.git(repo, "config", "user.name", "Ada Tester")
        self.git(repo, "config", "user.email", "ada@example.invalid")
        with open(os.path.join(repo, "notes.txt"), "w") as f:
            f.write("one\n")
        self.git(repo, "add", "notes.txt")
        self.git(repo, "commit", "-q", "-m", "first commit")
        return repo

    def git_text(self, selector):
        return self.driver.execute(
            "const p = document.querySelector(arguments[0]); const e = p && p.querySelector(arguments[1]);"
            "return e ? e.textContent.trim() : null;", GIT, selector)

    def refresh_git(self):
        self.desktop.click_at(self.xid, self.driver.wait_centre(
            "the git Refresh", "button[title='Refresh']", None, GIT))

    def pick_branch(self, repo, name, outcome=None):
        """Through the picker; a refresh that lands while the list is open closes it, so try again then.
        Done when git has the branch checked out, or when the given outcome is there."""
        outcome = outcome or (lambda: self.git(repo, "branch", "--show-current") == name)
        for attempt in range(3):
            self.desktop.click_at(self.xid, self.driver.wait_centre(
                "the branch picker", ".git-branch-picker", None, GIT))
            option = self.driver.wait_centre(f"the {name} option", ".dropdown-list .dropdown-option", name)
            self.desktop.click_at(self.xid, option)
            try:
                return wait_until(f"{name} chosen", outcome, timeout=10)
            except AssertionError:
                if attempt == 2:
                    raise

    def test_git_stage_commit_switch_create_and_detached_head(self):
        repo = self.make_repo()
        self.start_in(repo)
        self.press_on_pane_bar("Open git panel")
        wait_until("the repository's changes", lambda: self.git_text(".git-none") == "No changes")
        # The branches come after the status.
        wait_until("the picker on main", lambda: self.git_text(".git-branch-picker .dropdown-label") == "main")

        with open(os.path.join(repo, "notes.txt"), "a") as f:
            f.write("two\n")
        self.refresh_git()
        row = self.driver.wait_centre("the changed file", ".git-row .git-path", "notes.txt", GIT)
        self.desktop.move_to(self.xid, row)
        self.desktop.click_at(self.xid, self.driver.wait_centre(
            "its Stage button", ".git-row button[title='Stage']", None, GIT))
        wait_until("the file staged", lambda: self.git(repo, "diff", "--cached", "--name-only") == "notes.txt")
        wait_until("the staged list", lambda: self.git_text(".git-section span") == "Staged Changes (1)")

        self.desktop.click_at(self.xid, self.driver.wait_centre("the message field", "textarea", None, GIT))
        self.desktop.type_text("second commit from the panel")
        self.desktop.click_at(self.xid, self.driver.wait_centre("Commit", ".git-commit-button", "Commit", GIT))
        wait_until("git log to show it", lambda: self.git(repo, "log", "-1", "--format=%s") ==
                   "second commit from the panel")
        wait_until("the panel clean again", lambda: self.git_text(".git-none") == "No changes")

        # A new branch, then back to main through the picker.
        self.desktop.click_at(self.xid, self.driver.wait_centre(
            "Create branch", "button[title='Create branch']", None, GIT))
        wait_until("the branch name field",
                   lambda: self.driver.centre("input[placeholder='New branch name']", None, GIT))
        self.desktop.type_text("feature")
        self.desktop.key("Return")
        wait_until("the new branch checked out", lambda: self.git(repo, "branch", "--show-current") == "feature")
        wait_until("the picker on feature", lambda: self.git_text(".git-branch-picker .dropdown-label") == "feature")
        self.pick_branch(repo, "main")

        # The history lists both commits.
        self.desktop.click_at(self.xid, self.driver.wait_centre("History", ".git-history-toggle", None, GIT))
        wait_until("the history", lambda: self.driver.execute(
            "return [...document.querySelectorAll('.git-commit-row .git-subject')].map(e => e.textContent);") ==
            ["second commit from the panel", "first commit"])

        # A detached head shows its short hash.
        self.git(repo, "checkout", "-q", "--detach")
        short = self.git(repo, "rev-parse", "--short", "HEAD")
        self.refresh_git()
        wait_until("the detached label", lambda: self.git_text(".git-branch-picker .dropdown-label") ==
                   f"detached @ {short}")

    def test_git_panel_lists_diffs_and_stages_a_name_that_is_not_utf8_and_cuts_a_huge_diff(self):
        repo = self.make_repo()
        latin1 = os.path.join(repo.encode(), b"caf\xe9.txt")
        with open(latin1, "wb") as f:
            f.write(b"old\n")
        self.git(repo, "add", "-A")
        self.git(repo, "commit", "-q", "-m", "a Latin-1 name")
        with open(latin1, "wb") as f:
            f.write(b"new\n")
        # 6 MB of added lines, three times what the panel shows.
        with open(os.path.join(repo, "huge.txt"), "w") as f:
            f.write(("x" * 99 + "\n") * 60000)
        self.start_in(repo)
        self.press_on_pane_bar("Open git panel")
        shown = '"caf\\351.txt"'
        row = self.driver.wait_centre("the Latin-1 name, quoted as git quotes it", ".git-row .git-path", shown, GIT)
        self.desktop.click_at(self.xid, row)
        wait_until("its diff", lambda: self.driver.execute(
            "return [...document.querySelectorAll('.git-diff-text div')].map(e => e.textContent);")[-3:-1] ==
            ["-old", "+new"])
        self.desktop.click_at(self.xid, self.driver.wait_centre("Back", ".git-diff-bar button", "Back to changes", GIT))
        row = self.driver.wait_centre("the Latin-1 name again", ".git-row .git-path", shown, GIT)
        self.desktop.move_to(self.xid, row)
        self.desktop.click_at(self.xid, self.driver.wait_centre(
            "its Stage button", ".git-row button[title='Stage']", None, GIT))
        wait_until("the very file staged", lambda: self.git(
            repo, "-c", "core.quotePath=true", "diff", "--cached", "--name-only") == shown)
        # The panel moves its rows when it shows the stage; a row found before
        # that would be clicked where another now stands.
        wait_until("the panel listing it staged", lambda: self.driver.execute(
            "return [...document.querySelectorAll('.git-row')].some(r => "
            "r.querySelector(\"button[title='Unstage']\") && r.querySelector('.git-path').textContent === arguments[0]);",
            shown))

        huge = self.driver.wait_centre("the huge file", ".git-row .git-path", "huge.txt", GIT)
        self.desktop.click_at(self.xid, huge)
        cut_line = ("\u2026 the diff is cut here: it is longer than 2 MiB, more than the panel shows; "
                    "git diff in a terminal shows all of it")
        wait_until("the huge diff cut, saying so", lambda: self.driver.execute(
            "const d = [...document.querySelectorAll('.git-diff-text div')];"
            "return d.length > 2 ? [d.length < 25000, d[d.length - 2].textContent] : null;") == [True, cut_line])

    def test_a_git_error_is_shown_in_its_lines(self):
        repo = self.make_repo()
        self.git(repo, "checkout", "-q", "-b", "feature")
        with open(os.path.join(repo, "notes.txt"), "w") as f:
            f.write("feature\n")
        self.git(repo, "commit", "-q", "-am", "feature change")
        self.git(repo, "checkout", "-q", "main")
        with open(os.path.join(repo, "notes.txt"), "w") as f:
            f.write("uncommitted\n")
        self.start_in(repo)
        self.press_on_pane_bar("Open git panel")
        wait_until("the picker on main", lambda: self.git_text(".git-branch-picker .dropdown-label") == "main")

        def shown_error():
            return self.driver.execute(
                "const e = document.querySelector(arguments[0] + ' .error-note'); return e ? e.innerText : null;", GIT)
        self.pick_branch(repo, "feature", outcome=shown_error)
        self.desktop.screenshot("git-error.png", self.xid)
        lines = [line.strip() for line in shown_error().splitlines()]
        self.assertIn("notes.txt", lines)
        self.assertTrue(any(line.startswith("Please commit your changes or stash them") for line in lines), lines)
        self.assertEqual(self.git(repo, "branch", "--show-current"), "main")

    def test_git_panel_without_git_on_path(self):
        # Only what the harness itself starts by name stays reachable.
        tools = self.home("..", "tools")
        for name in ("WebKitWebDriver", "xdotool"):
            os.symlink(shutil.which(name), os.path.join(tools, name))
        self.desktop.env["PATH"] = tools
        folder = self.home("plain")
        self.launch()
        self.tab_id = self.first_tab_of_main()
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        self.run_in_tab(self.tab_id, f"cd '{folder}' && echo in-$((6*7))")
        wait_until("the shell in the folder", lambda: self.frame_shows(self.tab_id, "in-42"))
        self.xid = self.focus_main_terminal()
        self.press_on_pane_bar("Open git panel")
        wait_until("the missing-git notice", lambda: self.git_text(".empty-state") == "git was not found on PATH.")


if __name__ == "__main__":
    unittest.main()
