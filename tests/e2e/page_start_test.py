"""End-to-end tests of the page's start-up in the real window: a database
the page cannot open leaves only the failure on the page; the interface font
stack names only the families the desktop has."""

import os
import subprocess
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

    def test_the_interface_font_stack_names_only_the_families_this_desktop_has(self):
        # A desktop whose fontconfig knows two fonts: the machine's sans-serif font under the name
        # Roboto, and its monospace font under its own name.
        fonts = os.path.join(self.desktop.root, "fonts")
        os.makedirs(fonts)
        files = {}
        for family in ("sans-serif", "monospace"):
            files[family] = subprocess.run(["fc-match", "-f", "%{file}\n%{family[0]}", ":family=" + family],
                                           capture_output=True, text=True, check=True).stdout.split("\n")
            os.symlink(files[family][0], os.path.join(fonts, family + os.path.splitext(files[family][0])[1]))
        self.assertNotEqual(files["sans-serif"][0], files["monospace"][0], "this machine needs two font files")
        mono_family = files["monospace"][1]
        config = os.path.join(self.desktop.root, "fonts.conf")
        with open(config, "w") as f:
            f.write(f"""<?xml version="1.0"?>
<fontconfig>
  <dir>{fonts}</dir>
  <cachedir>{os.path.join(self.desktop.root, "font-cache")}</cachedir>
  <match target="scan">
    <test name="family" compare="not_eq"><string>{mono_family}</string></test>
    <edit name="family" mode="assign" binding="same"><string>Roboto</string></edit>
  </match>
</fontconfig>
""")
        self.desktop.env["FONTCONFIG_FILE"] = config
        driver = WebDriver(self.desktop, BINARY)
        self.addCleanup(driver.quit)
        driver.wait_for_page()
        wait_until("the page's first view", lambda: driver.execute(
            "return document.querySelector('#app').textContent.trim().length > 0;"))
        page = driver.execute(
            "const own = [...document.styleSheets].flatMap(s => [...s.cssRules])"
            " .map(r => r.style && r.style.getPropertyValue('--font-sans')).find(v => v);"
            "const width = family => { const s = document.createElement('span');"
            " s.style.cssText = 'position:absolute;white-space:pre;font-size:16px;font-family:' + family;"
            " s.textContent = 'iiiiWWWW abcdefghijklmnopq'; document.body.appendChild(s);"
            " const w = s.getBoundingClientRect().width; s.remove(); return w; };"
            "return {own: own.trim(),"
            " root: getComputedStyle(document.documentElement).getPropertyValue('--font-sans').trim(),"
            " body: getComputedStyle(document.body).fontFamily,"
            " widths: {page: width('inherit'), roboto: width('Roboto'), mono: width(JSON.stringify(arguments[0]))}};",
            mono_family)
        entries = [e.strip() for e in page["own"].split(",")]
        self.assertIn("Roboto", entries, "the page's own stack no longer names Roboto: " + page["own"])
        self.assertIn("sans-serif", entries)
        # Roboto is installed, the generic family WebKit resolves itself; every other family is missing.
        kept = ", ".join(e for e in entries if e in ("Roboto", "sans-serif"))
        self.assertEqual(page["root"], kept)
        self.assertEqual(page["body"], kept)
        self.assertEqual(page["widths"]["page"], page["widths"]["roboto"], page["widths"])
        self.assertNotEqual(page["widths"]["page"], page["widths"]["mono"], page["widths"])


if __name__ == "__main__":
    unittest.main()
