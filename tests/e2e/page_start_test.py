"""End-to-end test of the page's start-up in the real window: a database
the page cannot open leaves only the failure on the page."""

import os
import unittest

from tolmo_e2e import Desktop, WebDriver, wait_until

BINARY = os.environ.get("TOLMO_BINARY", "")
ARTIFACTS = os.environ.get("TOLMO_E2E_ARTIFACTS", os.path.join(os.getcwd(), "e2e-artifacts"))


class PageStartTest(unittest.TestCase):
    def setUp(self):
        if not os.access(BINARY, os.X_OK):
            self.fail(f"TOLMO_BINARY does not name the built program: {BINARY!r}")
        self.desktop = Desktop(ARTIFACTS).start()
        self.addCleanup(self.desktop.stop)

    def test_a_database_that_is_not_sqlite_leaves_only_init_failed(self):
        db_path = os.path.join(self.desktop.env["TOLMO_DATA_DIR"], "tolmo.db")
        with open(db_path, "wb") as f:
            f.write(b"this is not a database file" * 200)
        driver = WebDriver(self.desktop, BINARY)
        self.addCleanup(driver.quit)
        text = wait_until("the start-up failure", lambda: driver.execute(
            "const t = document.body && document.body.textContent;"
            "return t && t.startsWith('init failed: ') ? t : null;"))
        self.assertIn("tolmo.db", text)
        self.assertIsNone(driver.execute("return document.querySelector('#app .settings, #terminal-host');"))


if __name__ == "__main__":
    unittest.main()
