"""End-to-end tests of the settings page in the real window: terminal
changes reach config.toml after the autosave delay, and every section keeps
its values across a restart."""

import os
import subprocess
import time
import tomllib
import unittest

from tolmo_e2e import Desktop, WebDriver, open_settings, running, wait_until

BINARY = os.environ.get("TOLMO_BINARY", "")
ARTIFACTS = os.environ.get("TOLMO_E2E_ARTIFACTS", os.path.join(os.getcwd(), "e2e-artifacts"))

END = "\ue010"
BACKSPACE = "\ue003"
AUTOSAVE_DELAY_S = 0.5

# (section, header) in navigation order.
SECTIONS = [
    ("appearance", "Appearance"),
    ("terminal", "Terminal"),
    ("shortcuts", "Keyboard Shortcuts"),
    ("filebrowser", "File Browser"),
    ("notifications", "Notifications"),
    ("sync", "Sync"),
    ("updates", "Updates"),
    ("backup", "Backup & Restore"),
]

VISIBLE_HEADER = (
    "return [...document.querySelectorAll('.settings .page-title')]"
    ".filter(h => h.offsetParent !== null).map(h => h.textContent.trim());")


class SettingsTest(unittest.TestCase):
    def setUp(self):
        if not os.access(BINARY, os.X_OK):
            self.fail(f"TOLMO_BINARY does not name the built program: {BINARY!r}")
        self.desktop = Desktop(ARTIFACTS).start()
        self.addCleanup(self.desktop.stop)
        self.config_path = os.path.join(self.desktop.env["TOLMO_DATA_DIR"], "config.toml")
        # Home, where the settings page lives, is what the window opens to.
        with open(self.config_path, "w") as f:
            f.write('[ui]\nstartup_view = "home"\n')

    def launch(self):
        driver = WebDriver(self.desktop, BINARY)
        self.addCleanup(driver.quit)
        open_settings(driver)
        return driver

    def quit_app(self, driver):
        pids = subprocess.run(["pgrep", "-f", "-x", BINARY], capture_output=True, text=True).stdout.split()
        app_id = os.environ["TOLMO_APP_ID"]
        done = self.desktop.run(["gdbus", "call", "--session", "--dest", app_id,
                                 "--object-path", "/" + app_id.replace(".", "/"),
                                 "--method", "org.gtk.Actions.Activate", "quit", "[]", "{}"], timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        wait_until("the process to end", lambda: not any(map(running, pids)), timeout=30)
        driver.quit()

    def config(self):
        with open(self.config_path, "rb") as f:
            return tomllib.load(f)

    def open_section(self, driver, section):
        driver.click(f'[data-section="{section}"]')
        wait_until(f"the {section} section", lambda: driver.execute(VISIBLE_HEADER) == [dict(SECTIONS)[section]])

    def replace_text(self, driver, css, text):
        driver.click(css)
        driver.send_keys(css, END + BACKSPACE * 40 + text)

    def form_value(self, driver, field):
        return driver.execute(
            "const f = document.querySelector(`[data-field=\"${arguments[0]}\"]`);"
            "const input = f.matches('input') ? f : f.querySelector('input');"
            "return input ? input.value : f.getAttribute('aria-checked');", field)

    def test_the_webdav_url_field_shows_a_whole_collection_url(self):
        driver = self.launch()
        self.open_section(driver, "sync")
        url = "https://cloud.example.com/remote.php/dav/files/me/Tolmo/"
        driver.click('[data-field="sync_url"]')
        driver.send_keys('[data-field="sync_url"]', url)
        field = wait_until("the typed URL", lambda: driver.execute(
            "const f = document.querySelector('[data-field=\"sync_url\"]');"
            "return f.value === arguments[0] && {shown: f.clientWidth, needed: f.scrollWidth};", url))
        self.assertLessEqual(field["needed"], field["shown"], field)

    def test_font_size_reaches_config_after_the_autosave_delay_and_sections_keep_values_after_restart(self):
        driver = self.launch()
        for section, header in SECTIONS:
            self.open_section(driver, section)
            self.assertEqual(driver.execute(VISIBLE_HEADER), [header])

        self.open_section(driver, "terminal")
        self.assertEqual(self.form_value(driver, "font_size"), "13")
        typed_at = time.monotonic()
        self.replace_text(driver, '[data-field="font_size"] input', "17")
        wait_until("font_size 17 in config.toml", lambda: self.config().get("font_size") == 17, timeout=30)
        # The save waits for the typing to pause; it never lands before the delay.
        self.assertGreaterEqual(time.monotonic() - typed_at, AUTOSAVE_DELAY_S)

        self.replace_text(driver, '[data-field="font_size"] input', "100")
        self.replace_text(driver, '[data-field="shell"]', "/bin/sh")
        wait_until("the clamped size and the shell in config.toml", lambda: (
            self.config().get("font_size"), self.config().get("shell")) == (72, "/bin/sh"), timeout=30)
        self.assertEqual(self.form_value(driver, "font_size"), "100")

        self.open_section(driver, "filebrowser")
        driver.click('[data-field="show_hidden_files"]')
        self.open_section(driver, "notifications")
        driver.click('[data-field="toast_notifications"]')
        wait_until("the switches in config.toml", lambda: (
            self.config()["ui"]["show_hidden_files"], self.config()["ui"]["toast_notifications"]) == (True, False),
            timeout=30)

        self.quit_app(driver)
        driver = self.launch()
        self.open_section(driver, "terminal")
        self.assertEqual(self.form_value(driver, "font_size"), "72")
        self.assertEqual(self.form_value(driver, "shell"), "/bin/sh")
        self.open_section(driver, "filebrowser")
        self.assertEqual(self.form_value(driver, "show_hidden_files"), "true")
        self.open_section(driver, "notifications")
        self.assertEqual(self.form_value(driver, "toast_notifications"), "false")


if __name__ == "__main__":
    unittest.main()
