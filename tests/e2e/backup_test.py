"""End-to-end test of backups in the real window: the Backup section
exports the data folder through the desktop's save dialog, and importing
that file through the open dialog restarts the program, whose next start
puts the backup's files back in place."""

import os
import subprocess
import unittest
import zipfile

from tolmo_e2e import Desktop, WebDriver, app_processes, open_settings, wait_until

BINARY = os.environ.get("TOLMO_BINARY", "")
ARTIFACTS = os.environ.get("TOLMO_E2E_ARTIFACTS", os.path.join(os.getcwd(), "e2e-artifacts"))

EXPORTED_CONFIG = 'font_size = 17\n\n[ui]\nstartup_view = "home"\n'

NOTE = "const n = document.querySelector('.settings-backup .status-note'); return n ? n.textContent.trim() : null;"


class BackupTest(unittest.TestCase):
    def setUp(self):
        if not os.access(BINARY, os.X_OK):
            self.fail(f"TOLMO_BINARY does not name the built program: {BINARY!r}")
        self.desktop = Desktop(ARTIFACTS).start()
        self.addCleanup(self.desktop.stop)
        self.data = self.desktop.env["TOLMO_DATA_DIR"]
        self.backup = os.path.join(self.desktop.root, "home", "backup.tolmo")
        with open(os.path.join(self.data, "config.toml"), "w") as f:
            f.write(EXPORTED_CONFIG)

    def launch(self):
        driver = WebDriver(self.desktop, BINARY)
        self.addCleanup(driver.quit)
        open_settings(driver)
        driver.click('[data-section="backup"]')
        wait_until("the Backup section", lambda: driver.execute(
            "const s = document.querySelector('.settings-backup'); return !!s && s.offsetParent !== null;"))
        return driver

    def answer_file_dialog(self, title, path):
        """Types `path` into the desktop's file chooser titled `title` and accepts it."""
        [xid, *_] = wait_until(f"the {title} dialog", lambda: self.desktop.visible_windows(f"^{title}$"))
        self.desktop.xdotool("windowactivate", "--sync", xid)
        # Ctrl+L opens the location field in both the open and the save chooser.
        self.desktop.xdotool("key", "--clearmodifiers", "ctrl+l")
        self.desktop.xdotool("key", "--clearmodifiers", "ctrl+a")
        self.desktop.type_text(path)

        # The location field's completion may take the first Return.
        def accepted():
            self.desktop.key("Return")
            return xid not in self.desktop.visible_windows(f"^{title}$")
        wait_until(f"the {title} dialog to accept {path}", accepted, interval=0.5)

    def test_an_exported_backup_imported_through_the_window_is_back_after_the_restart(self):
        driver = self.launch()
        driver.click('[data-action="export"]')
        driver.dom_click("button", "Export unencrypted")
        self.answer_file_dialog("Save", self.backup)
        wait_until("the export's note", lambda: driver.execute(NOTE) == "Backup exported (unencrypted).", timeout=60)
        self.assertEqual(os.stat(self.backup).st_mode & 0o777, 0o600)
        with zipfile.ZipFile(self.backup) as archive:
            names = archive.namelist()
            self.assertEqual(names[0], "manifest.json")
            self.assertIn("tolmo.db", names)
            self.assertEqual(archive.read("config.toml").decode(), EXPORTED_CONFIG)

        # Changed after the export; the import must bring the exported text back.
        with open(os.path.join(self.data, "config.toml"), "w") as f:
            f.write('font_size = 11\n\n[ui]\nstartup_view = "home"\n')
        # The log may hold earlier runs' lines: look only at what comes next.
        seen = len(driver.log_text())
        driver.click('[data-action="import"]')
        self.answer_file_dialog("Open", self.backup)
        driver.dom_click("button", "Erase and import")
        # The program restarts itself; its next start applies the staged backup.
        wait_until("the applied import", lambda: "[backup] applied pending import" in driver.log_text()[seen:],
                   timeout=90)
        with open(os.path.join(self.data, "config.toml")) as f:
            self.assertEqual(f.read(), EXPORTED_CONFIG)
        self.assertFalse(os.path.exists(os.path.join(self.data, "import_pending")))
        self.assertFalse(os.path.exists(os.path.join(self.data, "import_staging")))
        db = os.path.join(self.data, "tolmo.db")
        tables = subprocess.run(["sqlite3", db, "SELECT count(*) FROM sqlite_master WHERE name = 'ssh_hosts';"],
                                capture_output=True, text=True)
        self.assertEqual(tables.stdout.strip(), "1", tables.stderr)

    def test_a_huge_file_chosen_for_import_is_refused_at_once_with_flat_memory(self):
        # 3 GiB that take no room on disk; only its first bytes say what it is.
        with open(self.backup, "wb") as f:
            f.truncate(3 << 30)
        driver = self.launch()
        app = app_processes(self.data)["app"]
        with open(f"/proc/{app}/clear_refs", "w") as f:
            f.write("5")  # the peak resident memory starts again from here
        before = status_kib(app, "VmRSS:")
        driver.click('[data-action="import"]')
        self.answer_file_dialog("Open", self.backup)
        driver.dom_click("button", "Erase and import")
        note = wait_until("the import's refusal", lambda: driver.execute(NOTE))
        self.assertIn("not a valid backup archive: neither an age file nor a zip archive", note)
        grown_mib = (status_kib(app, "VmHWM:") - before) / 1024
        self.assertLess(grown_mib, 64, "the file was read into memory")
        self.assertFalse(os.path.exists(os.path.join(self.data, "import_pending")))


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key):
                return int(line.split()[1])
    raise AssertionError(f"{key} not in /proc/{pid}/status")


if __name__ == "__main__":
    unittest.main()
