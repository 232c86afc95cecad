"""End-to-end test of an SSH shell tab: the real program with the real page
connects to OpenSSH's sshd on 127.0.0.1 (key login) and the tab's frames
carry the remote shell."""

import os
import pwd
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest
import urllib.request

from app_test import frame_text
from tolmo_e2e import RECORD_EVENTS, Desktop, E2EError, WebDriver, free_port, listens, start_on_free_port, wait_until

BINARY = os.environ.get("TOLMO_BINARY", "")
ARTIFACTS = os.environ.get("TOLMO_E2E_ARTIFACTS", os.path.join(os.getcwd(), "e2e-artifacts"))


def sshd_path():
    for path in ("/usr/sbin/sshd", "/usr/bin/sshd"):
        if os.access(path, os.X_OK):
            return path
    raise E2EError("sshd not found (package openssh-server)")


class Sshd:
    """A key-only sshd on a free port of 127.0.0.1, in a folder of its own."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="tolmo-e2e-sshd-")
        self.port = None  # chosen at the first start
        self.log_path = os.path.join(self.dir, "log")
        self.proc = None
        for name in ("host_ed25519", "client_ed25519"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "tolmo-e2e",
                            "-f", os.path.join(self.dir, name)], check=True)
        shutil.copyfile(self.file("client_ed25519.pub"), self.file("authorized_keys"))
        os.chmod(self.file("authorized_keys"), 0o600)
        os.makedirs(self.file("home"))
        # As root sshd needs its privilege-separation folder.
        if os.geteuid() == 0:
            os.makedirs("/run/sshd", exist_ok=True)
        with open(self.file("sshd_config"), "w") as c:
            c.write("\n".join([
                "ListenAddress 127.0.0.1",
                f"HostKey {self.file('host_ed25519')}", f"PidFile {self.file('sshd.pid')}",
                f"AuthorizedKeysFile {self.file('authorized_keys')}", "StrictModes no", "UsePAM no",
                "PasswordAuthentication no", "KbdInteractiveAuthentication no", "PubkeyAuthentication yes",
                "PermitRootLogin yes", "LogLevel VERBOSE",
                # A home of its own keeps the test user's shell start-up files out of the session.
                f"SetEnv HOME={self.file('home')}", ""]))

    def file(self, name):
        return os.path.join(self.dir, name)

    def start(self):
        subprocess.run([sshd_path(), "-t", "-f", self.file("sshd_config")], check=True)
        if self.port is None:
            self.proc, self.port = start_on_free_port("sshd", self._spawn)
        else:  # a restart keeps the port the program was given
            self.proc = self._spawn(self.port)
            wait_until("sshd to listen again", self._listening)
        return self

    def _spawn(self, port):
        with open(self.log_path, "ab") as log:
            return subprocess.Popen([sshd_path(), "-D", "-e", "-f", self.file("sshd_config"), "-p", str(port)],
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)

    def _listening(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"sshd ended at start: {self.log()}")
        return listens(self.proc.pid, self.port)

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def host_fingerprint(self):
        out = subprocess.run(["ssh-keygen", "-l", "-E", "sha256", "-f", self.file("host_ed25519.pub")],
                             check=True, capture_output=True, text=True).stdout
        return out.split()[1]  # "<bits> SHA256:<base64> <comment> (<TYPE>)"

    def client_key_text(self):
        with open(self.file("client_ed25519")) as f:
            return f.read()

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)
        shutil.copyfile(self.log_path, os.path.join(ARTIFACTS, "sshd.log"))
        shutil.rmtree(self.dir, ignore_errors=True)


def writable_by_owners_only(path):
    """Whether no folder from path up to / is writable by group or others."""
    path = os.path.realpath(path)
    while True:
        if not os.path.isdir(path) or os.stat(path).st_mode & 0o022:
            return False
        if path == "/":
            return True
        path = os.path.dirname(path)


def owner_only_temp_dir(prefix):
    """A new folder (mode 0700) under the first of $XDG_RUNTIME_DIR, $HOME and, for root, /run
    whose whole path only its owners can write to."""
    bases = [os.environ.get(name, "") for name in ("XDG_RUNTIME_DIR", "HOME")]
    bases += ["/run"] if os.geteuid() == 0 else []
    for base in bases:
        if os.path.isabs(base) and writable_by_owners_only(base):
            return tempfile.mkdtemp(prefix=prefix, dir=base)
    raise E2EError(f"no folder writable by its owners only along its whole path among {bases}")


class Tinysshd:
    """tinysshd started by tcpserver on a free port of 127.0.0.1, OpenSSH's sftp-server as its
    subsystem: one session channel per connection. It logs in system users only and refuses a
    home below a folder others may write to (such as /tmp), so its user lives in copies of passwd
    and shadow seen only inside a private mount namespace, with its home in an owner-only folder
    wherever the tree is."""

    USER = "tolmo-tinyssh"

    def __init__(self):
        os.makedirs(ARTIFACTS, exist_ok=True)
        self.dir = owner_only_temp_dir("tolmo-tinysshd-")
        self.log_path = self.file("log")
        home = self.file("home")
        os.makedirs(os.path.join(home, ".ssh"), mode=0o700)
        os.chmod(home, 0o700)
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "tolmo-e2e",
                        "-f", self.file("client_ed25519")], check=True)
        keys = os.path.join(home, ".ssh", "authorized_keys")
        shutil.copyfile(self.file("client_ed25519.pub"), keys)
        os.chmod(keys, 0o600)
        subprocess.run(["tinysshd-makekey", "-q", self.file("keys")], check=True)
        with open("/etc/passwd") as f, open(self.file("passwd"), "w") as out:
            out.write(f.read() + f"{self.USER}:x:0:0::{home}:/bin/sh\n")
        os.chmod(self.file("passwd"), 0o644)
        with open(self.file("shadow"), "w") as out:
            out.write(f"{self.USER}:*:19000:0:99999:7:::\n")
        self.proc, self.port = start_on_free_port("tinysshd's tcpserver", self._spawn)

    def file(self, name):
        return os.path.join(self.dir, name)

    def _spawn(self, port):
        prefix = ["/usr/bin/unshare"] + ([] if os.geteuid() == 0 else ["--user", "--map-root-user"])
        script = (f"mount --bind {shlex.quote(self.file('passwd'))} /etc/passwd && "
                  f"mount --bind {shlex.quote(self.file('shadow'))} /etc/shadow && "
                  f"exec /usr/bin/tcpserver -HRDl0 127.0.0.1 {port} /usr/sbin/tinysshd -v "
                  f"-x sftp=/usr/lib/openssh/sftp-server {shlex.quote(self.file('keys'))}")
        with open(self.log_path, "ab") as log:
            return subprocess.Popen(prefix + ["--mount", "--propagation", "private", "/bin/sh", "-c", script],
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def host_fingerprint(self):
        line = subprocess.run(["tinysshd-printkey", self.file("keys")], check=True, capture_output=True,
                              text=True).stdout
        out = subprocess.run(["ssh-keygen", "-l", "-E", "sha256", "-f", "-"], input=line, check=True,
                             capture_output=True, text=True).stdout
        return out.split()[1]

    def client_key_text(self):
        with open(self.file("client_ed25519")) as f:
            return f.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)
        shutil.copyfile(self.log_path, os.path.join(ARTIFACTS, "tinysshd.log"))
        shutil.rmtree(self.dir, ignore_errors=True)


def frame_rows(frame):
    text = frame_text(frame)
    cols = frame.get("cols") or 1
    return [text[i:i + cols].rstrip() for i in range(0, len(text), cols)]


class SshTabTest(unittest.TestCase):
    def setUp(self):
        if not os.access(BINARY, os.X_OK):
            self.fail(f"TOLMO_BINARY does not name the built program: {BINARY!r}")
        os.makedirs(ARTIFACTS, exist_ok=True)
        self.sshd = Sshd()
        self.addCleanup(self.sshd.stop)
        self.sshd.start()
        self.desktop = Desktop(ARTIFACTS).start()
        self.addCleanup(self.desktop.stop)
        self.driver = WebDriver(self.desktop, BINARY)
        self.addCleanup(self.driver.quit)
        wait_until("the page to load", lambda: self.driver.execute(
            "return document.readyState === 'complete' && !!window.__TOLMO__"
            " && window.__TOLMO__.label === 'main';"))

    def frames_of(self, tab_id):
        events = self.driver.execute("return window.__e2eEvents || [];")
        return [payload for name, payload in events if name == "terminal:render" and payload.get("tab_id") == tab_id]

    def last_frame_rows(self, tab_id):
        frames = self.frames_of(tab_id)
        return frame_rows(frames[-1]) if frames else []

    def rows_after(self, tab_id, marker):
        """The last frame's rows below the last row holding marker, or None before it shows."""
        rows = self.last_frame_rows(tab_id)
        at = [i for i, row in enumerate(rows) if marker in row]
        return rows[at[-1] + 1:] if at else None

    def type(self, tab_id, text):
        self.assertEqual(self.driver.invoke("write_input", {"tabId": tab_id, "bytes": list(text.encode())}),
                         {"ok": None})

    def connect(self, forwards=()):
        return self.driver.invoke("connect_ssh_host", {"args": {
            "config": {"host_id": 1, "label": "fixture", "hostname": "127.0.0.1", "port": self.sshd.port,
                       "username": pwd.getpwuid(os.geteuid()).pw_name,
                       "auth": {"kind": "key", "private_key": self.sshd.client_key_text(), "passphrase": None},
                       "stored_fingerprint": self.sshd.host_fingerprint(), "forwards": list(forwards),
                       "disable_sftp": False, "disable_ssh": False},
            "cols": 80, "rows": 24, "cell_width_px": 8, "cell_height_px": 16}})

    def test_connect_ssh_host_opens_a_tab_on_the_remote_shell(self):
        self.driver.execute(RECORD_EVENTS, "terminal:render")
        connected = self.connect()
        self.assertIn("ok", connected, connected)
        tab_id = connected["ok"]
        self.assertIn(tab_id, [t["id"] for t in self.driver.invoke("list_tabs", {})["ok"]])

        prompt = wait_until("the remote prompt below the connected line", lambda: any(
            re.search(r"[$#] ?$", row) for row in self.rows_after(tab_id, "✓ connected.") or []))
        self.assertTrue(prompt)
        self.assertIn("Accepted publickey", self.sshd.log())

        self.type(tab_id, "echo hi\r")
        wait_until("the remote echo in a frame", lambda: "hi" in (self.rows_after(tab_id, "echo hi") or []))

        self.assertEqual(self.driver.invoke("resize_tab", {"tabId": tab_id, "cols": 100, "rows": 30,
                                                           "cellWidthPx": 8, "cellHeightPx": 16}), {"ok": None})
        wait_until("a frame of the new size", lambda: any(
            f.get("cols") == 100 and f.get("rows") == 30 for f in self.frames_of(tab_id)))
        self.type(tab_id, "stty size\r")
        wait_until("the remote terminal's new size", lambda: "30 100" in (self.rows_after(tab_id, "stty size") or []))

    def test_a_hosts_local_forward_carries_a_request_while_its_tab_is_open(self):
        web_dir = tempfile.mkdtemp(prefix="tolmo-e2e-web-")
        self.addCleanup(shutil.rmtree, web_dir, True)
        with open(os.path.join(web_dir, "page.txt"), "w") as f:
            f.write("through the forward\n")
        web, web_port = start_on_free_port("the web server", lambda port: subprocess.Popen(
            ["python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", web_dir, str(port)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.addCleanup(web.kill)
        local_port = free_port()
        connected = self.connect([{"id": 1, "kind": "local", "bind_host": "127.0.0.1", "bind_port": local_port,
                                   "target_host": "127.0.0.1", "target_port": web_port}])
        self.assertIn("ok", connected, connected)

        def fetched():
            try:
                with urllib.request.urlopen(f"http://127.0.0.1:{local_port}/page.txt", timeout=5) as reply:
                    return reply.read().decode()
            except OSError:
                return None
        self.assertEqual(wait_until("the page through the forward", fetched), "through the forward\n")
        self.assertEqual(self.driver.invoke("close_tab", {"tabId": connected["ok"]}), {"ok": None})
        wait_until("the forward to close with the connection's last tab", lambda: fetched() is None)


if __name__ == "__main__":
    unittest.main()
