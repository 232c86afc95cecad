"""End-to-end test library: starts Tolmo on a private desktop (Xvfb, openbox,
a private session bus, temporary data and home folders) and drives its real
windows through WebKitWebDriver's HTTP protocol. Standard library only."""

import http.client
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request

# Generous: waits poll, so a passing run never sleeps this long, and a loaded
# 2-core CI machine can take many seconds to start WebKit.
DEFAULT_TIMEOUT = 90.0

# The version the build under test carries: handed over by CMake to the tests;
# the benchmarks, run by hand, only need the library and may leave it unset.
APP_VERSION = os.environ.get("TOLMO_VERSION")


class E2EError(AssertionError):
    pass


# Records every event of the name given as the argument in window.__e2eEvents, as [name, payload].
RECORD_EVENTS = (
    "window.__e2eEvents = window.__e2eEvents || [];"
    "window.__TOLMO__.listen(arguments[0], p => window.__e2eEvents.push([arguments[0], p]));")

# The centre, top and bottom of the first shown, enabled element matching a selector whose trimmed text
# is the given one (any text when none is given); null while there is none. The search is limited to the
# index-th match of a root selector when one is given.
CENTRE = (
    "const [sel, text, rootSel, index] = arguments;"
    "const root = rootSel ? document.querySelectorAll(rootSel)[index] : document;"
    "if (!root) return null;"
    "for (const e of root.querySelectorAll(sel)) {"
    " if (e.disabled || (text !== null && e.textContent.trim() !== text)) continue;"
    " const r = e.getBoundingClientRect();"
    " if (r.width > 0) return {x: r.x + r.width / 2, y: r.y + r.height / 2, top: r.top, bottom: r.bottom};"
    "}"
    "return null;")

# Clicks, through the page, the first element matching a selector; with a text, the first shown and
# enabled one whose trimmed text it is. False while there is none.
DOM_CLICK = (
    "const [sel, text] = arguments;"
    "const e = [...document.querySelectorAll(sel)].find(x => text === null ||"
    " (x.textContent.trim() === text && x.getClientRects().length > 0 && !x.disabled));"
    "if (!e) return false; e.click(); return true;")


# The boxes of the icon and of the given text in the first element matching a selector (inside a root
# selector) whose trimmed text is that text; null while there is none.
ICON_AND_TEXT_BOXES = (
    "const [sel, text, rootSel] = arguments;"
    "const root = document.querySelector(rootSel);"
    "const cell = root && [...root.querySelectorAll(sel)].find(e => e.textContent.trim() === text);"
    "const icon = cell && cell.querySelector('svg');"
    "if (!icon) return null;"
    "const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);"
    "let node = walker.nextNode();"
    "while (node && !node.textContent.includes(text)) node = walker.nextNode();"
    "if (!node) return null;"
    "const range = document.createRange(), at = node.textContent.indexOf(text);"
    "range.setStart(node, at); range.setEnd(node, at + text.length);"
    "const box = r => ({left: r.left, right: r.right, top: r.top, bottom: r.bottom});"
    "return {icon: box(icon.getBoundingClientRect()), text: box(range.getBoundingClientRect())};")


def icon_before_text_on_one_line(boxes):
    """Whether an icon's middle lies within its text's line and the icon ends before the text begins."""
    icon, text = boxes["icon"], boxes["text"]
    middle = (icon["top"] + icon["bottom"]) / 2
    return text["top"] <= middle <= text["bottom"] and icon["right"] <= text["left"]


def wait_until(what, probe, timeout=DEFAULT_TIMEOUT, interval=0.1):
    """Polls probe() until it returns a truthy value, up to a deadline."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = probe()
            if value:
                return value
        except (OSError, E2EError) as e:
            last_error = e
        time.sleep(interval)
    raise E2EError(f"timed out after {timeout}s waiting for {what}" +
                   (f" (last error: {last_error})" if last_error else ""))


def wait_while_progressing(what, progress, done, stall=DEFAULT_TIMEOUT, interval=0.1):
    """Polls until done(value) for value = progress(); the deadline moves on
    whenever the value changes, so long work on a busy machine is waited for
    as long as it goes forward, and a stall ends the wait."""
    last = progress()
    deadline = time.monotonic() + stall
    while not done(last):
        if time.monotonic() > deadline:
            raise E2EError(f"{what} stalled for {stall}s at {last!r}")
        time.sleep(interval)
        value = progress()
        if value != last:
            last, deadline = value, time.monotonic() + stall
    return last


def running(pid):
    """Whether a process exists and is not a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split()[2] != "Z"
    except FileNotFoundError:
        return False


def app_processes(data_dir):
    """The pids of the program ("app", the process named tolmo...) and of its first web process ("web"),
    found by the data folder in their environment."""
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = f.read().split(b"\0")
            with open(f"/proc/{pid}/comm") as f:
                comm = f.read().strip()
        except OSError:
            continue
        if b"TOLMO_DATA_DIR=" + data_dir.encode() not in env:
            continue
        if comm.startswith("tolmo"):
            found["app"] = int(pid)
        elif comm.startswith("WebKitWebProces"):
            found.setdefault("web", int(pid))
    return found


def resident_mb(pid):
    """A process's resident memory in MB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def children_by_parent():
    """Every process's id under its parent's id, from one pass over /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    return children


def children_of(pid):
    """The ids of the processes whose parent is pid."""
    return children_by_parent().get(pid, [])


def descendants_of(pid):
    """The ids of every process below pid."""
    children = children_by_parent()
    found, todo = [], [pid]
    while todo:
        below = children.get(todo.pop(), [])
        found += below
        todo += below
    return found


def listening_inodes(port):
    """The socket inodes listening on 127.0.0.1 or any address at port, as the kernel lists them."""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                rows = f.read().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
            if fields[3] == "0A" and int(fields[1].rsplit(":", 1)[1], 16) == port:
                inodes.add(fields[9])
    return inodes


def listens(pid, port):
    """Whether pid or a process below it holds a socket listening on port. A connect would also
    succeed against another suite's server that took the port first."""
    inodes = listening_inodes(port)
    if not inodes:
        return False
    for owner in [pid] + descendants_of(pid):
        try:
            fds = os.listdir(f"/proc/{owner}/fd")
        except OSError:
            continue
        for fd in fds:
            try:
                link = os.readlink(f"/proc/{owner}/fd/{fd}")
            except OSError:
                continue
            if link.startswith("socket:[") and link[8:-1] in inodes:
                return True
    return False


def start_on_free_port(what, start, attempts=5, timeout=DEFAULT_TIMEOUT):
    """start(port) starts a server on port and returns its Popen. Another suite may take the free
    port first, and then our server ends at its start: it is started again on another port.
    Returns (process, port) once the process itself listens."""
    for _ in range(attempts):
        port = free_port()
        proc = start(port)

        def listening_or_ended():
            if proc.poll() is not None:
                return "ended"
            return listens(proc.pid, port) and "listening"
        try:
            state = wait_until(f"{what} to listen on port {port}", listening_or_ended, timeout)
        except E2EError:
            proc.kill()  # not left running for the tests after this one
            proc.wait()
            raise
        if state == "listening":
            return proc, port
    raise E2EError(f"{what} could not listen on a free port in {attempts} attempts")


# Busy children that load the machine while a case runs; each is stopped when the case ends.
BUSY_LOOP = "while :; do :; done"
BUSY_CHILDREN = 3


def load_the_machine(test, children=BUSY_CHILDREN):
    """Starts busy children for a unittest case; its clean-up stops them."""
    for _ in range(children):
        child = subprocess.Popen(["sh", "-c", BUSY_LOOP])
        test.addCleanup(lambda c=child: (c.kill(), c.wait()))


class Desktop:
    """Xvfb + openbox + a private D-Bus session, with temporary folders."""

    SCREEN = "1600x1000x24"

    def __init__(self, artifacts):
        self.artifacts = artifacts
        os.makedirs(artifacts, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="tolmo-e2e-")
        self.procs = []
        self.groups = []  # processes started in their own process group
        self.logs = []
        self.env = dict(os.environ)
        for name in ("home", "config", "data", "runtime"):
            os.makedirs(os.path.join(self.root, name), mode=0o700)
        self.env.update({
            "HOME": os.path.join(self.root, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "runtime"),
            "TOLMO_DATA_DIR": os.path.join(self.root, "data"),
            "TOLMO_AUTOMATION": "1",
            # Xvfb has no GPU: draw without DMA-BUF buffers.
            "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
            "LIBGL_ALWAYS_SOFTWARE": "1",
            "NO_AT_BRIDGE": "1",
        })
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env["GDK_BACKEND"] = "x11"

    def start(self):
        try:
            self._start_x()
            wait_until("the X server to answer", self._x_answers)
            self._start_bus()
            self._start_wm()
        except BaseException:
            self.stop()
            raise
        return self

    def _start_wm(self):
        wm = self.spawn(["openbox", "--sm-disable"], "openbox.log")

        def managing():
            nonlocal wm
            if wm.poll() is not None:  # lost its display while starting up: once more
                wm = self.spawn(["openbox", "--sm-disable"], "openbox.log")
                return False
            return self._wm_running()
        wait_until("openbox to manage the screen", managing)

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        proc = subprocess.Popen(
            # -noreset: without it the server resets whenever its last client leaves,
            # and a client connecting just then (the window manager) loses its display.
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.SCREEN, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=self._log("xvfb.log"))
        os.close(write_fd)
        self.procs.append(proc)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise E2EError("Xvfb did not report a display number")
        self.env["DISPLAY"] = ":" + number

    def _start_bus(self):
        proc = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=self._log("dbus.log"), env=self.env, text=True)
        self.procs.append(proc)
        address = proc.stdout.readline().strip()
        if not address:
            raise E2EError("dbus-daemon did not report an address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _x_answers(self):
        return subprocess.run(["xprop", "-root", "-len", "0", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                              capture_output=True).returncode == 0

    def _wm_running(self):
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                             capture_output=True, text=True)
        return "window id" in out.stdout

    def _log(self, name):
        log = open(os.path.join(self.artifacts, name), "ab")
        self.logs.append(log)
        return log

    def spawn(self, argv, log_name):
        proc = subprocess.Popen(argv, env=self.env, stdout=self._log(log_name),
                                stderr=subprocess.STDOUT, start_new_session=True)
        self.groups.append(proc)
        return proc

    def screenshot(self, name, window="root"):
        """Saves an X screenshot (ImageMagick) of a window id or the whole screen."""
        path = os.path.join(self.artifacts, name)
        done = self.run(["import", "-window", window, path])
        if done.returncode != 0:
            raise E2EError(f"screenshot failed: {done.stderr.strip()}")
        return path

    def picture(self, name, window="root"):
        """A screenshot read back as pixels."""
        path = self.screenshot(name, window)
        size = self.run(["identify", "-format", "%w %h", path])
        raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], env=self.env, capture_output=True,
                             timeout=DEFAULT_TIMEOUT)
        if size.returncode != 0 or raw.returncode != 0:
            raise E2EError(f"cannot read screenshot {path}: {size.stderr.strip()} {raw.stderr.decode().strip()}")
        width, height = map(int, size.stdout.split())
        return Picture(width, height, raw.stdout)

    def run(self, argv, timeout=DEFAULT_TIMEOUT, input_text=None):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True,
                              timeout=timeout, input=input_text)

    # Keyboard and mouse through xdotool. Points are {"x", "y"} in a window's client coordinates, as the
    # page's getBoundingClientRect gives them.

    def xdotool(self, *args):
        """Runs xdotool and returns its output; a failure is an E2EError with xdotool's complaint."""
        done = self.run(["xdotool", *args])
        if done.returncode != 0:
            raise E2EError(f"xdotool {' '.join(args)} failed: {done.stderr.strip()}")
        return done.stdout

    def visible_windows(self, title="^Tolmo$"):
        """The ids of the shown windows whose title matches a regular expression.

        xdotool walks the whole window tree, and a window destroyed during the walk (as a closing
        window's are, just after it went) ends the search with BadWindow and no ids: such a search is
        asked again. No match at all is exit status 1 without a complaint."""
        def search():
            done = self.run(["xdotool", "search", "--onlyvisible", "--name", title])
            if done.returncode != 0 and done.stderr.strip():
                raise E2EError(f"xdotool search --onlyvisible --name {title} failed: {done.stderr.strip()}")
            return (done.stdout.split(),)
        [ids] = wait_until(f"xdotool to list the windows titled {title}", search)
        return ids

    def window_geometry(self, xid):
        """A window's content on the screen: {"X", "Y", "WIDTH", "HEIGHT", ...} as integers."""
        out = self.xdotool("getwindowgeometry", "--shell", xid)
        return {key: int(value) for key, value in (line.split("=", 1) for line in out.split())}

    def key(self, *keys):
        self.xdotool("key", *keys)

    def type_text(self, text, delay_ms=20):
        self.xdotool("type", "--delay", str(delay_ms), text)

    def move_to(self, xid, point):
        self.xdotool("mousemove", "--window", xid, str(int(point["x"])), str(int(point["y"])))

    def click_at(self, xid, point, button="1", times=1):
        self.move_to(xid, point)
        self.xdotool("click", "--repeat", str(times), "--delay", "60", button)

    def press_at(self, xid, point):
        """Holds the left button down at a point, the start of a drag."""
        self.move_to(xid, point)
        self.xdotool("mousedown", "1")

    def glide(self, xid, start, end, steps):
        """Moves the held pointer from start to end in even steps, as a hand drags."""
        for step in range(1, steps + 1):
            self.move_to(xid, {"x": start["x"] + (end["x"] - start["x"]) * step / steps,
                               "y": start["y"] + (end["y"] - start["y"]) * step / steps})

    def release(self):
        self.xdotool("mouseup", "1")

    def stop(self):
        # The driver's group holds the app and its web processes.
        for proc in reversed(self.groups):
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
        for proc in reversed(self.groups + self.procs):
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        for log in self.logs:
            log.close()
        shutil.rmtree(self.root, ignore_errors=True)


class LogWatch:
    """Notes when a text first appears in a growing log, from a thread that
    polls it while the test goes on (the log is the program's stderr)."""

    def __init__(self, path, text, interval=0.005):
        self.path, self.text, self.interval = path, text, interval
        self.offset = os.path.getsize(path) if os.path.exists(path) else 0
        self.seen_at = None
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _watch(self):
        while not self._stop.is_set():
            try:
                with open(self.path, errors="replace") as f:
                    f.seek(self.offset)
                    if self.text in f.read():
                        self.seen_at = time.monotonic()
                        return
            except FileNotFoundError:
                pass
            self._stop.wait(self.interval)

    def wait(self, timeout=DEFAULT_TIMEOUT):
        """The moment the text appeared (time.monotonic), waiting for it up to timeout."""
        self._thread.join(timeout)
        self._stop.set()
        if self.seen_at is None:
            raise E2EError(f"timed out after {timeout}s waiting for {self.text!r} in {self.path}")
        return self.seen_at


class PageRejections:
    """The promise rejections a page left unhandled, as WebKit writes them to the program's log (the
    shell turns the page's console to standard output in automation), from the log's current end on."""

    TEXT = "Unhandled Promise Rejection"

    def __init__(self, path):
        self.path = path
        self.offset = os.path.getsize(path) if os.path.exists(path) else 0

    def lines(self):
        if not os.path.exists(self.path):
            return []
        with open(self.path, errors="replace") as f:
            f.seek(self.offset)
            return [line.rstrip("\n") for line in f if self.TEXT in line]


class Picture:
    """The RGB pixels of a screenshot, for checks of what is drawn."""

    def __init__(self, width, height, rgb):
        if len(rgb) != width * height * 3:
            raise E2EError(f"screenshot holds {len(rgb)} bytes, not {width}x{height} RGB pixels")
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        o = (y * self.width + x) * 3
        return tuple(self.rgb[o:o + 3])

    def count_unlike(self, colour, left, top, width, height, tolerance=24):
        """Pixels of the box whose colour is further than tolerance (per channel) from colour."""
        count = 0
        for y in range(top, top + height):
            for x in range(left, left + width):
                if max(abs(a - b) for a, b in zip(self.pixel(x, y), colour)) > tolerance:
                    count += 1
        return count


def menu_items(driver):
    """The items of the page's open menus: their text and centre."""
    return driver.execute(
        "return Array.from(document.querySelectorAll('.fm-item')).map(e => {"
        " const r = e.getBoundingClientRect();"
        " return {text: e.querySelector('.fm-text').textContent, x: r.x + r.width / 2, y: r.y + r.height / 2}; });")


def click_menu_item(desktop, driver, xid, text):
    """Clicks an item of the page's open menu once it is there."""
    item = wait_until(f"the menu item {text}", lambda: next((i for i in menu_items(driver) if i["text"] == text), None))
    desktop.click_at(xid, item)


def finish_onboarding(driver):
    """A fresh profile opens main on the first-run overlay; leave it as a new user does."""
    wait_until("the overlay's Get started button", lambda: driver.execute(
        "const row = document.querySelector('.welcome-overlay .get-started');"
        "if (!row || row.inert) return false; row.querySelector('button').click(); return true;"))
    wait_until("the import step's Start fresh", lambda: driver.execute(
        "const b = [...document.querySelectorAll('.welcome-overlay button')]"
        ".find(e => e.textContent.trim() === 'Start fresh');"
        "if (!b) return false; b.click(); return true;"))
    wait_until("the overlay to close", lambda: driver.execute("return !document.querySelector('.welcome-overlay');"))


def open_settings(driver):
    """From the Home tab's host list, open the settings page as a user does (after the overlay)."""
    wait_until("the host list", lambda: driver.execute(
        "const s = document.querySelector('.host-list-screen'); return !!s && s.offsetParent !== null;"))
    if driver.execute("return !!document.querySelector('.welcome-overlay');"):
        finish_onboarding(driver)
    driver.click('.host-list-screen [aria-label="Open settings"]')
    wait_until("the settings page", lambda: driver.execute(
        "const s = document.querySelector('.settings'); return !!s && s.offsetParent !== null;"))


# What WebKitWebDriver answers for a browsing context that is closing, or closed, under it.
WINDOW_CLOSING = ("no such window", "Could not parse script result")


class WebDriver:
    """A WebDriver session on WebKitWebDriver that launches the app."""

    def __init__(self, desktop, binary):
        self.desktop = desktop
        self.log_path = os.path.join(desktop.artifacts, "webdriver.log")
        self._start_driver()
        # A script gets as long as any other wait (WebDriver's own default is
        # 30 s, too little on a busy machine); the HTTP request outlives it.
        caps = {"capabilities": {"alwaysMatch": {
            "timeouts": {"script": int(DEFAULT_TIMEOUT * 1000)},
            "webkitgtk:browserOptions": {"binary": binary, "args": []}}}}
        # Creating the session starts the program.
        self.launched_at = time.monotonic()
        self.session = self._request("POST", "/session", caps, timeout=60)["sessionId"]

    def _start_driver(self, attempts=5):
        """WebKitWebDriver on a free port. Other suites running beside this one pick free ports too:
        when one takes ours first, the driver exits and we must not talk to that suite's server."""
        for _ in range(attempts):
            self.port = free_port()
            driver = self.desktop.spawn(["WebKitWebDriver", f"--port={self.port}"], "webdriver.log")

            def listening_or_gone():
                if driver.poll() is not None:
                    return "gone"
                try:
                    return self._request("GET", "/status")["ready"] and "listening"
                except (http.client.HTTPException, ValueError):  # another server's answer
                    return False
            if wait_until("WebKitWebDriver to listen", listening_or_gone) == "listening":
                return
        raise E2EError(f"WebKitWebDriver could not listen on a free port in {attempts} attempts "
                       f"(see {self.log_path})")

    def _request(self, method, path, body=None, timeout=DEFAULT_TIMEOUT):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as resp:
                return json.loads(resp.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            detail = e.read().decode(errors="replace")
            raise E2EError(f"{method} {path} failed: {e.code} {detail}") from None

    def _session(self, method, path, body=None, timeout=DEFAULT_TIMEOUT + 30):
        return self._request(method, f"/session/{self.session}{path}", body, timeout)

    def execute(self, script, *args):
        return self._session("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self._session("POST", "/execute/async", {"script": script, "args": list(args)})

    def invoke(self, command, args=None):
        """Invokes through the page's bridge; returns {"ok": value} or {"err": text}."""
        return self.execute_async(
            "const done = arguments[arguments.length - 1];"
            "window.__TOLMO__.invoke(arguments[0], arguments[1])"
            ".then(v => done({ok: v === undefined ? null : v}), e => done({err: String(e)}));",
            command, args or {})

    def wait_for_page(self, what="the page to load"):
        """Until the current browsing context's page has loaded with the bridge in it."""
        wait_until(what, lambda: self.execute("return document.readyState === 'complete' && !!window.__TOLMO__;"))

    def centre(self, selector, text=None, root=None, index=0):
        """Where a shown element is (see CENTRE), or None while it is not."""
        return self.execute(CENTRE, selector, text, root, index)

    def wait_centre(self, what, selector, text=None, root=None, index=0):
        return wait_until(what, lambda: self.centre(selector, text, root, index))

    def wait_still_centre(self, what, selector, text=None, root=None, index=0):
        """The centre once it has stopped moving: a dialog still opening scales its buttons."""
        def settled():
            before = self.centre(selector, text, root, index)
            time.sleep(0.15)
            now = self.centre(selector, text, root, index)
            return now if now is not None and now == before else None
        return wait_until(what, settled)

    def dom_click(self, selector, text=None):
        """Clicks through the page (element.click(), no pointer) once there is such an element (see
        DOM_CLICK); without a text it may be hidden, as row actions shown only on hover are."""
        what = selector if text is None else f"{text!r} in {selector}"
        wait_until(f"{what} to click", lambda: self.execute(DOM_CLICK, selector, text))

    def find(self, css):
        """The element id of the first element matching a CSS selector."""
        found = self._session("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))

    def click(self, css):
        self._session("POST", f"/element/{self.find(css)}/click", {})

    def send_keys(self, css, text):
        """Types into the element as the keyboard would (WebDriver key codes allowed)."""
        self._session("POST", f"/element/{self.find(css)}/value", {"text": text})

    def title(self):
        return self._session("GET", "/title")

    def url(self):
        return self._session("GET", "/url")

    def window_handles(self):
        return self._session("GET", "/window/handles")

    def current_window(self):
        return self._session("GET", "/window")

    def new_window(self):
        return self._session("POST", "/window/new", {"type": "window"})["handle"]

    def switch_to(self, handle):
        self._session("POST", "/window", {"handle": handle})

    def window_labels(self):
        """(handle, label) of every browsing context, the app's window label or '' before its page
        has the bridge. A window that closes while they are walked is left out."""
        out = []
        for handle in self.window_handles():
            try:
                self.switch_to(handle)
                out.append((handle, self.execute("return window.__TOLMO__ ? window.__TOLMO__.label : '';")))
            except E2EError as e:
                if not any(sign in str(e) for sign in WINDOW_CLOSING):
                    raise
        return out

    def log_text(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def quit(self):
        try:
            self._session("DELETE", "", timeout=15)
        except (OSError, E2EError):
            pass
