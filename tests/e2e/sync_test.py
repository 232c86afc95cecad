"""End-to-end test of the Sync section in the real window: the user fills in
a real Apache mod_dav folder on 127.0.0.1, saves, and the address book goes
up as an age file; the status icon and the status line report the sync.
Testing an rclone folder first, whose server ignores upload conditions,
names what that server lacks."""

import grp
import json
import os
import pwd
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

import address_book_document
import age_passphrase
from tolmo_e2e import Desktop, E2EError, WebDriver, open_settings, free_port, start_on_free_port, wait_until

BINARY = os.environ.get("TOLMO_BINARY", "")
ARTIFACTS = os.environ.get("TOLMO_E2E_ARTIFACTS", os.path.join(os.getcwd(), "e2e-artifacts"))
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "webdav_fixture", "httpd.conf.in")
AGE_CLI = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "age_peer", "age_cli.py")
AGE_HEADER = b"age-encryption.org/v1\n"
# Large enough that one statement or one message per row shows; the bench goes to 50,000.
LARGE_HOSTS, LARGE_GROUPS = 10_000, 1_000
END = "\ue010"
BACKSPACE = "\ue003"


class ApacheDav:
    """Apache with WebDAV under /sync/ for alice:s3cret, all state in a folder of its own."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="tolmo-e2e-dav-")
        for sub in ("run", "root/sync/forbidden", "root/plain"):
            os.makedirs(os.path.join(self.dir, sub))
        shutil.copyfile(FIXTURE, os.path.join(self.dir, "httpd.conf"))
        subprocess.run(["htpasswd", "-bc", os.path.join(self.dir, "run/htpasswd"), "alice", "s3cret"],
                       check=True, capture_output=True)
        user, group = pwd.getpwuid(os.geteuid()).pw_name, grp.getgrgid(os.getegid()).gr_name
        if os.geteuid() == 0:
            # As root Apache drops to an unprivileged user, who must own the tree.
            user = group = "www-data"
            subprocess.run(["chown", "-R", "www-data:www-data", self.dir], check=True)
        apache = "/usr/sbin/apache2" if os.path.exists("/usr/sbin/apache2") else shutil.which("apache2")
        if not apache:
            raise E2EError("apache2 not found (package apache2)")
        self.apache = apache
        self._start(dict(os.environ, DAV_ROOT=self.dir, DAV_USER=user, DAV_GROUP=group))
        wait_until("apache2 to listen", lambda: os.path.exists(os.path.join(self.dir, "run/httpd.pid")))

    def _start(self, env, attempts=5):
        """Apache binds its port before it detaches, so a port another suite took first ends the
        start with "Address already in use", and it is started again on another."""
        for _ in range(attempts):
            self.port = free_port()
            self.env = dict(env, DAV_PORT=str(self.port))
            try:
                return self.control("start")
            except subprocess.CalledProcessError as e:
                if b"Address already in use" not in e.stderr:
                    raise
        raise E2EError(f"apache2 could not listen on a free port in {attempts} attempts")

    def control(self, verb):
        subprocess.run([self.apache, "-f", os.path.join(self.dir, "httpd.conf"), "-k", verb],
                       env=self.env, check=True, capture_output=True)

    def url(self, path):
        return f"http://127.0.0.1:{self.port}/{path}"

    def file(self, path):
        return os.path.join(self.dir, "root", path)

    def stop(self):
        try:
            with open(os.path.join(self.dir, "run/httpd.pid")) as f:
                os.kill(int(f.read().strip()), 15)
        except (OSError, ValueError):
            pass
        wait_until("apache2 to stop", lambda: not os.path.exists(os.path.join(self.dir, "run/httpd.pid")))
        shutil.rmtree(self.dir, ignore_errors=True)


class RcloneDav:
    """rclone serve webdav for alice:s3cret, its folder "sync/" in a temporary tree."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="tolmo-e2e-rclone-")
        os.makedirs(os.path.join(self.dir, "sync"))
        self.log = open(os.path.join(self.dir, "rclone.log"), "wb")
        self.process, self.port = start_on_free_port("rclone", lambda port: subprocess.Popen(
            ["rclone", "serve", "webdav", self.dir, "--addr", f"127.0.0.1:{port}", "--user", "alice",
             "--pass", "s3cret", "--config", "/dev/null"], stdout=self.log, stderr=self.log))

    def url(self, path):
        return f"http://127.0.0.1:{self.port}/{path}"

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def place_document(dav, sealed):
    """Puts an age file where another device's upload would be."""
    path = dav.file("sync/tolmo-sync.age")
    with open(path, "wb") as f:
        f.write(sealed)
    if os.geteuid() == 0:
        shutil.chown(path, "www-data", "www-data")


def open_with_age_cli(sealed, passphrase):
    """The plain bytes of an age file, opened by the age CLI itself."""
    with tempfile.TemporaryDirectory(prefix="tolmo-e2e-age-") as folder:
        source, target = os.path.join(folder, "sealed.age"), os.path.join(folder, "plain")
        with open(source, "wb") as f:
            f.write(sealed)
        subprocess.run([sys.executable, AGE_CLI, "decrypt", source, target, passphrase], check=True, timeout=300)
        with open(target, "rb") as f:
            return f.read()


def fill_sync_form(driver, url, passphrase):
    """Opens the Sync section and fills it in for alice, sync on; Save is left to the caller."""
    driver.click('[data-section="sync"]')
    wait_until("the Sync form", lambda: driver.execute(
        "const f = document.querySelector('[data-field=\"sync_url\"]'); return !!f && f.offsetParent !== null;"))
    driver.click('[data-field="sync_enabled"]')
    driver.send_keys('[data-field="sync_url"]', url)
    driver.send_keys('[data-field="sync_username"]', "alice")
    driver.send_keys('[data-field="sync_password"]', "s3cret")
    driver.send_keys('[data-field="sync_passphrase"]', passphrase)


class SyncTest(unittest.TestCase):
    def setUp(self):
        if not os.access(BINARY, os.X_OK):
            self.fail(f"TOLMO_BINARY does not name the built program: {BINARY!r}")
        self.dav = ApacheDav()
        self.addCleanup(self.dav.stop)
        self.rclone = RcloneDav()
        self.addCleanup(self.rclone.stop)
        self.desktop = Desktop(ARTIFACTS).start()
        self.addCleanup(self.desktop.stop)
        with open(os.path.join(self.desktop.env["TOLMO_DATA_DIR"], "config.toml"), "w") as f:
            f.write('[ui]\nstartup_view = "home"\n')

    def launch(self):
        driver = WebDriver(self.desktop, BINARY)
        self.addCleanup(driver.quit)
        open_settings(driver)
        return driver

    def text_of(self, driver, css):
        return driver.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent.trim() : null;", css)

    def test_saving_the_sync_section_uploads_the_encrypted_address_book(self):
        driver = self.launch()
        driver.click('[data-section="sync"]')
        wait_until("the Sync form", lambda: driver.execute(
            "const f = document.querySelector('[data-field=\"sync_url\"]'); return !!f && f.offsetParent !== null;"))
        # Sync is off: no status icon yet.
        self.assertFalse(driver.execute("return !!document.querySelector('.sync-status-icon');"))

        driver.click('[data-action="sync-save"]')
        wait_until("the off note", lambda: self.text_of(driver, ".settings-sync .status-note") == "Saved. Sync is off.")

        driver.click('[data-field="sync_enabled"]')
        driver.send_keys('[data-field="sync_url"]', self.dav.url("sync/"))
        driver.click('[data-action="sync-save"]')
        wait_until("the missing passphrase", lambda: self.text_of(driver, ".settings-sync .status-note")
                   == "An encryption passphrase is required to enable sync.")

        driver.send_keys('[data-field="sync_username"]', "alice")
        driver.send_keys('[data-field="sync_password"]', "wrong")
        driver.click('[data-action="sync-test"]')
        wait_until("the refused login", lambda: (self.text_of(driver, ".settings-sync .status-note") or "").endswith(
            "— check the username and password"))

        driver.send_keys('[data-field="sync_password"]', END + BACKSPACE * 10 + "s3cret")
        driver.send_keys('[data-field="sync_passphrase"]', "one passphrase for every device")
        driver.send_keys('[data-field="sync_url"]', END + BACKSPACE * len(self.dav.url("sync/")) + self.rclone.url("sync/"))
        driver.click('[data-action="sync-test"]')
        wait_until("what the rclone server lacks", lambda: (self.text_of(driver, ".settings-sync .status-note") or "")
                   .startswith("connection test: the folder is reachable, but the server ignores If-None-Match and "
                               "If-Match on uploads (PUT)"), timeout=30)
        self.assertTrue(driver.execute(
            "return document.querySelector('.settings-sync .status-note').classList.contains('err');"))

        driver.send_keys('[data-field="sync_url"]', END + BACKSPACE * len(self.rclone.url("sync/")) + self.dav.url("sync/"))
        driver.click('[data-action="sync-test"]')
        wait_until("the reachable folder", lambda: self.text_of(driver, ".settings-sync .status-note")
                   == "Connection OK — WebDAV folder is reachable.", timeout=30)
        driver.click('[data-action="sync-save"]')
        wait_until("the saved and synced note", lambda: self.text_of(driver, ".settings-sync .status-note")
                   == "Saved and synced.", timeout=60)

        with open(self.dav.file("sync/tolmo-sync.age"), "rb") as f:
            uploaded = f.read()
        self.assertTrue(uploaded.startswith(AGE_HEADER), uploaded[:40])
        self.assertNotIn(b"hosts", uploaded)
        self.assertTrue(self.text_of(driver, '[data-field="sync_status_line"]').startswith("Last synced "))
        icon = driver.execute(
            "const b = document.querySelector('.sync-status-icon');"
            "return b ? [b.dataset.state, b.getAttribute('aria-label')] : null;")
        self.assertEqual(icon, ["synced", "Sync status — click to sync now"])

    def run_large_cycle(self, placed, passphrase):
        """Places `placed` as another device's upload and runs the first cycle; the age file placed."""
        sealed = age_passphrase.encrypt(address_book_document.canonical_text(placed).encode(), passphrase)
        place_document(self.dav, sealed)
        driver = self.launch()
        fill_sync_form(driver, self.dav.url("sync/"), passphrase)
        driver.click('[data-action="sync-save"]')
        wait_until("the saved and synced note", lambda: self.text_of(driver, ".settings-sync .status-note")
                   == "Saved and synced.", timeout=120)
        return driver, sealed

    def assert_landed(self, driver, doc):
        """Every group, host, forward and password of `doc` is in the database and the vault."""
        with sqlite3.connect(os.path.join(self.desktop.env["TOLMO_DATA_DIR"], "tolmo.db")) as conn:
            group_rows = conn.execute(
                "SELECT g.sync_id, g.label, p.sync_id FROM ssh_groups g LEFT JOIN ssh_groups p ON p.id = g.parent_id"
            ).fetchall()
            self.assertEqual({r[0]: (r[1], r[2]) for r in group_rows},
                             {gid: (g["label"], g["parent"]) for gid, g in doc["groups"].items()})
            host_rows = conn.execute(
                "SELECT h.id, h.sync_id, h.label, h.hostname, h.port, h.username, h.auth_method, h.has_password, "
                "h.broken, g.sync_id FROM ssh_hosts h LEFT JOIN ssh_groups g ON g.id = h.group_id").fetchall()
            forwards = conn.execute(
                "SELECT h.sync_id, f.kind, f.bind_host, f.bind_port, f.target_host, f.target_port, f.enabled "
                "FROM ssh_port_forwards f JOIN ssh_hosts h ON h.id = f.host_id").fetchall()
        got = {r[1]: (r[2], r[3], r[4], r[5], r[6], bool(r[7]), r[8], r[9]) for r in host_rows}
        self.assertEqual(got, {sid: (h["label"], h["hostname"], h["port"], h["username"], h["auth_method"],
                                     h["has_password"], 0, h["group"]) for sid, h in doc["hosts"].items()})
        self.assertEqual(sorted(forwards), sorted(
            (sid, f["kind"], f["bind_host"], f["bind_port"], f["target_host"], f["target_port"], 1)
            for sid, h in doc["hosts"].items() for f in h["forwards"]))
        row_of = {r[1]: r[0] for r in host_rows}
        with_password = [(sid, h["password"]) for sid, h in doc["hosts"].items() if h["password"] is not None]
        self.assertTrue(with_password)
        for sid, password in with_password[:: max(1, len(with_password) // 20)]:
            stored = driver.execute_async(
                "const done = arguments[arguments.length - 1];"
                "window.__TOLMO__.invoke('secret_get', {key: arguments[0]})"
                ".then(v => done(v === null ? null : Array.from(v)), e => done(String(e)));",
                f"host:{row_of[sid]}:password")
            self.assertEqual(bytes(stored).decode(), password)

    def test_a_cycle_lands_every_host_of_a_large_document(self):
        doc = address_book_document.build(LARGE_HOSTS, LARGE_GROUPS)
        driver, sealed = self.run_large_cycle(doc, "large book")
        # The document was already what the merge gives: nothing was uploaded over it.
        with open(self.dav.file("sync/tolmo-sync.age"), "rb") as f:
            self.assertEqual(f.read(), sealed)
        self.assert_landed(driver, doc)

    def test_a_large_cycle_that_changes_the_document_uploads_its_canonical_text(self):
        doc = address_book_document.build(LARGE_HOSTS, LARGE_GROUPS)
        # The first group made its own child's child: the cycle cuts it loose again, so the
        # merged document is `doc` itself and differs from what was placed.
        placed = json.loads(json.dumps(doc))
        first, child = list(doc["groups"])[:2]
        self.assertEqual(doc["groups"][child]["parent"], first)
        placed["groups"][first]["parent"] = child
        driver, sealed = self.run_large_cycle(placed, "large book")
        with open(self.dav.file("sync/tolmo-sync.age"), "rb") as f:
            uploaded = f.read()
        self.assertNotEqual(uploaded, sealed)
        self.assertEqual(open_with_age_cli(uploaded, "large book").decode(),
                         address_book_document.canonical_text(doc))
        self.assert_landed(driver, doc)

if __name__ == "__main__":
    unittest.main()
