"""The data folder in the real program: links that lead out of it, temporaries left by a writer that
died, and a folder of another user, each met at a real start under Xvfb."""

import os
import stat
import subprocess
import unittest

from tolmo_e2e import Desktop, WebDriver, wait_until

BINARY = os.environ.get("TOLMO_BINARY", "")
ARTIFACTS = os.environ.get("TOLMO_E2E_ARTIFACTS", os.path.join(os.getcwd(), "e2e-artifacts"))
OTHER_UID = 12345


def dead_pid():
    """The id of a process that has ended."""
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid


class DataFolderTest(unittest.TestCase):
    def setUp(self):
        if not os.access(BINARY, os.X_OK):
            self.fail(f"TOLMO_BINARY does not name the built program: {BINARY!r}")
        self.desktop = Desktop(ARTIFACTS).start()
        self.addCleanup(self.desktop.stop)
        self.data_dir = self.desktop.env["TOLMO_DATA_DIR"]
        self.outside = os.path.join(self.desktop.root, "outside")
        os.makedirs(self.outside)

    def start(self):
        """Starts the program and waits for the main window's first tab; returns the driver and where
        this run's log begins."""
        log_path = os.path.join(ARTIFACTS, "webdriver.log")
        earlier = os.path.getsize(log_path) if os.path.exists(log_path) else 0
        driver = WebDriver(self.desktop, BINARY)
        self.addCleanup(driver.quit)
        driver.wait_for_page()
        wait_until("the main window's first tab", lambda: (driver.invoke(
            "bootstrap_window", {"label": "main"}).get("ok") or {}).get("tabs"))
        return driver, earlier

    def victim(self, name, text, uid=None):
        path = os.path.join(self.outside, name)
        with open(path, "w") as f:
            f.write(text)
        if uid is not None:
            os.chown(path, uid, uid)
        return path

    def test_links_out_of_the_folder_are_never_written_through(self):
        marker_victim = self.victim("marker-victim", "the user's own text")
        os.symlink(marker_victim, os.path.join(self.data_dir, "data_version"))
        if os.geteuid() == 0:
            config_victim = self.victim("config-victim", "another user's text", uid=OTHER_UID)
        else:
            config_victim = os.path.join(self.outside, "fifo")
            os.mkfifo(config_victim)
        config = os.path.join(self.data_dir, "config.toml")
        os.symlink(config_victim, config)

        driver, earlier = self.start()
        log = driver.log_text()[earlier:]
        marker = os.path.join(self.data_dir, "data_version")
        self.assertIn(f"[data] cannot read data_version: io error: read {marker}: a symbolic link", log)
        self.assertNotIn("[data] applying", log)
        self.assertIn(f"[config] load failed: io error: read {config}: ", log)
        # A settings change sets the linked file aside and writes a file of the folder's own.
        self.assertEqual(driver.invoke("set_keybindings", {"keybindings": {"tab.new": "Ctrl+T"}}), {"ok": None})
        self.assertTrue(stat.S_ISREG(os.lstat(config).st_mode))

        with open(marker_victim) as f:
            self.assertEqual(f.read(), "the user's own text")
        if os.geteuid() == 0:
            with open(config_victim) as f:
                self.assertEqual(f.read(), "another user's text")
        else:
            self.assertTrue(stat.S_ISFIFO(os.lstat(config_victim).st_mode))
        self.assertTrue(os.path.islink(marker))

    @unittest.skipUnless(os.geteuid() == 0, "needs root to make a device node")
    def test_a_marker_linked_to_a_device_leaves_the_device_a_device(self):
        device = os.path.join(self.outside, "null")
        os.mknod(device, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        os.symlink(device, os.path.join(self.data_dir, "data_version"))
        driver, earlier = self.start()
        self.assertIn("[data] cannot read data_version: ", driver.log_text()[earlier:])
        self.assertTrue(stat.S_ISCHR(os.lstat(device).st_mode))

    def test_a_config_linked_to_the_users_own_file_is_read_and_written_through_the_link(self):
        dotfile = self.victim("tolmo.toml", "font_size = 17\n")
        config = os.path.join(self.data_dir, "config.toml")
        os.symlink(dotfile, config)
        driver, _ = self.start()
        self.assertEqual(driver.invoke("get_config")["ok"]["font_size"], 17)
        self.assertEqual(driver.invoke("set_keybindings", {"keybindings": {"tab.new": "Ctrl+T"}}), {"ok": None})
        self.assertTrue(os.path.islink(config))
        with open(dotfile) as f:
            written = f.read()
        self.assertIn("font_size = 17.0", written)
        self.assertIn('"tab.new" = "Ctrl+T"', written)

    def test_a_vault_temporary_left_by_a_killed_writer_is_swept_at_start(self):
        stale = os.path.join(self.data_dir, f".tolmo.vault.{dead_pid()}.0.tmp")
        live = os.path.join(self.data_dir, f".tolmo.vault.{os.getpid()}.0.tmp")
        other = os.path.join(self.data_dir, f".notes.txt.{dead_pid()}.0.tmp")
        for path in (stale, live, other):
            with open(path, "w") as f:
                f.write("half a vault")
        driver, earlier = self.start()
        wait_until("the stale temporary to be swept", lambda: not os.path.exists(stale))
        self.assertIn(f"[data] removed stale temporary {stale}", driver.log_text()[earlier:])
        self.assertTrue(os.path.exists(live), "a running process's write in progress stays")
        self.assertTrue(os.path.exists(other), "not one of Tolmo's files")

    @unittest.skipUnless(os.geteuid() == 0, "needs root to hand the folder to another user")
    def test_a_data_folder_of_another_user_is_refused_in_a_dialog(self):
        os.chown(self.data_dir, OTHER_UID, OTHER_UID)
        log_path = os.path.join(ARTIFACTS, "tolmo.log")
        earlier = os.path.getsize(log_path) if os.path.exists(log_path) else 0
        app = self.desktop.spawn([BINARY], "tolmo.log")
        [dialog] = wait_until("the dialog that says why Tolmo cannot start",
                              lambda: self.desktop.visible_windows("^Tolmo cannot start$"))
        self.assertIsNone(app.poll(), "the program waits for the user to read the reason")
        self.desktop.screenshot("refused-data-folder.png", dialog)
        with open(log_path, errors="replace") as f:
            f.seek(earlier)
            log = f.read()
        self.assertIn(f"[data] cannot start: config error: data folder {self.data_dir} belongs to user "
                      f"{OTHER_UID}, not to this user", log)
        self.assertEqual(self.desktop.visible_windows("^Tolmo$"), [], "no main window comes up")
        self.desktop.xdotool("windowactivate", "--sync", dialog)
        self.desktop.key("Escape")
        wait_until("the program to end once the dialog is closed", lambda: app.poll() is not None)
        self.assertNotEqual(app.returncode, 0)


if __name__ == "__main__":
    unittest.main()
