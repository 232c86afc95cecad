"""End-to-end test of the update check in the real window, against a stand-in
release manifest the test serves over HTTPS on 127.0.0.1 with its own
certificate (the shell's automation mode lets a test name both). The server
counts the manifest requests, so it tells when the page checked."""

import functools
import http.server
import json
import os
import ssl
import subprocess
import threading
import unittest

import app_test
from tolmo_e2e import APP_VERSION, E2EError, WebDriver, finish_onboarding, wait_until

MANIFEST = {
    "version": "0.8.0",
    "notes": "Stand-in release notes.",
    "pub_date": "2026-12-01T00:00:00Z",
    "platforms": {platform: {"url": "https://127.0.0.1:1/never-fetched.AppImage", "signature": "unused"}
                  for platform in ("linux-x86_64", "linux-aarch64")},
}


class ManifestServer:
    """Serves MANIFEST at /latest.json and counts the requests for it."""

    def __init__(self, folder):
        self.cert = os.path.join(folder, "manifest-cert.pem")
        key = os.path.join(folder, "manifest-key.pem")
        made = subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-days", "1", "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1",
             "-keyout", key, "-out", self.cert], capture_output=True, text=True)
        if made.returncode != 0:
            raise E2EError(f"openssl could not make the manifest server's certificate: {made.stderr.strip()}")
        self.requests = 0
        self._lock = threading.Lock()
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(self._Handler, self))
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.cert, key)
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.url = f"https://127.0.0.1:{self.server.server_address[1]}/latest.json"
        self._thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self._thread.start()

    def count(self):
        with self._lock:
            return self.requests

    def stop(self):
        self.server.shutdown()
        self.server.server_close()

    class _Handler(http.server.BaseHTTPRequestHandler):
        def __init__(self, owner, *args, **kwargs):
            self.owner = owner
            super().__init__(*args, **kwargs)

        def do_GET(self):
            if self.path != "/latest.json":
                self.send_error(404)
                return
            with self.owner._lock:
                self.owner.requests += 1
            body = json.dumps(MANIFEST).encode()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass


class UpdateCheckTest(unittest.TestCase):
    setUp = app_test.AppTest.setUp
    switch_to_label = app_test.AppTest.switch_to_label

    def serve_manifest(self):
        server = ManifestServer(self.desktop.root)
        self.addCleanup(server.stop)
        self.desktop.env["TOLMO_E2E_UPDATER_ENDPOINT"] = server.url
        self.desktop.env["TOLMO_E2E_UPDATER_CA_FILE"] = server.cert
        return server

    def dialog_text(self):
        return self.driver.execute(
            "const d = document.querySelector('.update-dialog');"
            "return d ? d.textContent.replace(/\\s+/g, ' ').trim() : null;")

    def test_no_check_under_the_first_run_overlay_then_the_icon_reopens_an_update_put_off(self):
        server = self.serve_manifest()
        self.driver = WebDriver(self.desktop, app_test.BINARY)
        self.addCleanup(self.driver.quit)
        self.driver.wait_for_page()
        self.switch_to_label("main")
        # The page is up behind the overlay: its first terminal tab is in the bar, and the overlay's
        # greeting has been drawn, which takes seconds.
        wait_until("the first terminal tab in the bar", lambda: self.driver.execute(
            "return document.querySelectorAll('.tab-strip .workspace-tab').length === 1;"))
        wait_until("the overlay's Get started to be usable", lambda: self.driver.execute(
            "const row = document.querySelector('.welcome-overlay .get-started'); return !!row && !row.inert;"))
        self.assertEqual(server.count(), 0, "the page checked for updates under the first-run overlay")
        self.assertIsNone(self.dialog_text())
        finish_onboarding(self.driver)
        wait_until("the check made when the overlay closed", lambda: server.count() == 1)
        text = wait_until("the update dialog", self.dialog_text)
        self.assertIn(f"Tolmo 0.8.0 is available (you have {APP_VERSION})", text)
        self.assertIn("Stand-in release notes.", text)

        [xid] = wait_until("main alone on screen", self.desktop.visible_windows)
        self.desktop.xdotool("windowactivate", "--sync", xid)
        later = self.driver.wait_still_centre("the Later button", ".update-dialog button", "Later")
        self.desktop.click_at(xid, later)
        wait_until("the dialog to close", lambda: self.dialog_text() is None)
        icon = self.driver.wait_centre("the update icon", ".tab-bar .right-group .update-icon")
        self.assertEqual(self.driver.execute(
            "return [...document.querySelector('.tab-bar .right-group').children].map(e => e.className);"),
            ["update-icon", "notification-center"])
        self.assertEqual(self.driver.execute("return document.querySelector('.update-icon').title;"),
                         "Tolmo 0.8.0 available — click to update")
        self.desktop.click_at(xid, icon)
        text = wait_until("the dialog opened again", self.dialog_text)
        self.assertIn("Tolmo 0.8.0 is available", text)
        self.assertIn("Install & Restart", text)
        self.assertEqual(server.count(), 1)


if __name__ == "__main__":
    unittest.main()
