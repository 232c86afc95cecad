"""What a user feels of a terminal window, for Tolmo beside other terminals in
one run on one Xvfb display (software GL), each at 10 pt DejaVu Sans Mono:

- start-up: exec until the colour the shell's prompt prints is first on screen,
  and the memory (PSS) of the terminal's processes with that one idle tab;
- key to glyph: an XTest key press until the 2x2-pixel block that the program
  in the terminal repaints in the key's colour shows it (120 x 40 cells);
- full-screen redraw: a program rewriting all 200 x 50 cells as fast as the
  terminal takes them; frames drawn per second (changes of a block the
  program paints in a new colour each frame), with the CPU of the terminal's
  processes and of Tolmo's page thread over the same seconds.

The terminals take turns, round after round. With --stages, a last Tolmo run
under automation reads the page's own stage timings (receive, parse, store,
cells, draw). Needs the probe: cmake --build build/release --target bench_window_probe.

    python3 bench/window_latency/run.py [--rounds 3] [--keys 100] [--peers gnome-terminal,kitty]
"""

import argparse
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from tolmo_e2e import Desktop, E2EError, WebDriver, children_by_parent, wait_until  # noqa: E402

PROMPT = "2b7fd4"  # the prompt's background
MARK = "d41f7a"  # the painter's first block
KEY_COLOURS = {"a": "11aa33", "b": "cc7711"}
FONT_PT = 10
# Named, not "monospace": Debian's fontconfig prefers Noto Sans Mono for "monospace" wherever
# fonts-noto-mono is installed (the build needs it), a font with a taller line, so the same grid
# would fill a larger window than the records' (made with DejaVu Sans Mono).
FONT_FAMILY = "DejaVu Sans Mono"
KEY_GRID = (120, 40)
FRAME_GRID = (200, 50)
FRAME_SECONDS = 5.0
SHELL_NAMES = {"bash", "sh", "python3", "bench-shell.sh"}


class BenchDesktop(Desktop):
    """The e2e desktop on a screen large enough for a 200 x 50 terminal."""

    SCREEN = "2560x1440x24"


# ---- processes ----

def descendants(pid):
    kids, out, todo = children_by_parent(), [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(kids.get(p, []))
    return out


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def environ(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return f.read().split(b"\0")
    except OSError:
        return []


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def own_processes(roots):
    """The terminal's processes below the given roots, without the shell or program it runs."""
    return [p for r in roots for p in descendants(r) if alive(p) and comm(p) not in SHELL_NAMES]


def pss_mib(pids):
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                total += sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
        except OSError:
            pass
    return total / 1024


def cpu_ticks(pid, tid=None):
    path = f"/proc/{pid}/task/{tid}/stat" if tid else f"/proc/{pid}/stat"
    try:
        with open(path) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except OSError:
        return 0


def stop_processes(pids):
    for p in pids:
        try:
            os.kill(p, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 10
    while any(alive(p) for p in pids) and time.monotonic() < deadline:
        time.sleep(0.05)
    for p in pids:
        if alive(p):
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass


# ---- the terminals ----

class Terminal:
    name = ""

    def __init__(self, bench):
        self.bench = bench

    def argv(self, grid):
        raise NotImplementedError

    def roots(self, pid):
        """The processes that make up this terminal, given the one exec'd."""
        return [pid]

    def fit(self, grid, info):
        """Brings the terminal to the grid when it did not start there."""


class Tolmo(Terminal):
    name = "tolmo"

    def argv(self, grid):
        return ["env", "TOLMO_STARTUP_TIMELINE=1", *self.bench.args.tolmo_env, self.bench.tolmo]

    def fit(self, grid, info):
        cols, rows, xpix, ypix = info
        if (cols, rows) == grid:
            return
        cw, ch = xpix // cols, ypix // rows
        xid = self.bench.desktop.visible_windows("^Tolmo$")[0]
        geo = self.bench.desktop.window_geometry(xid)
        width = geo["WIDTH"] + (grid[0] - cols) * cw
        height = geo["HEIGHT"] + (grid[1] - rows) * ch
        self.bench.desktop.xdotool("windowsize", xid, str(width), str(height))


class GnomeTerminal(Terminal):
    name = "gnome-terminal"

    def argv(self, grid):
        return ["gnome-terminal", f"--geometry={grid[0]}x{grid[1]}", "--", self.bench.shell]

    def roots(self, pid):
        # The client hands the window to gnome-terminal-server, which our session bus starts (and
        # which leaves it for init): the one on our display.
        return self.bench.on_display("gnome-terminal-")


class Kitty(Terminal):
    name = "kitty"

    def argv(self, grid):
        return ["kitty", "--config", "NONE", "-o", f"font_family={self.bench.font}", "-o", f"font_size={FONT_PT}",
                "-o", f"initial_window_width={grid[0]}c", "-o", f"initial_window_height={grid[1]}c",
                "-o", "remember_window_size=no", self.bench.shell]


class Alacritty(Terminal):
    name = "alacritty"

    def argv(self, grid):
        return ["alacritty", "-o", f"font.normal.family=\"{self.bench.font}\"", "-o", f"font.size={FONT_PT}",
                "-o", f"window.dimensions.columns={grid[0]}", "-o", f"window.dimensions.lines={grid[1]}",
                "-e", self.bench.shell]


PEERS = {"gnome-terminal": GnomeTerminal, "kitty": Kitty, "alacritty": Alacritty}


# ---- the bench ----

class Bench:
    def __init__(self, args):
        self.args = args
        self.probe = args.probe
        self.tolmo = args.tolmo
        self.tolmo_comm = os.path.basename(args.tolmo)[:15]  # as /proc shows it
        self.font = args.font
        self.work = tempfile.mkdtemp(prefix="tolmo-window-bench-")
        self.desktop = BenchDesktop(os.path.join(self.work, "artifacts"))
        self.desktop.env.pop("TOLMO_AUTOMATION", None)
        self.desktop.env["LANG"] = "C.UTF-8"
        self.desktop.env["PROBE_CHILD_LOG"] = os.path.join(self.work, "artifacts", "terminals.log")
        self.shell = os.path.join(self.work, "bench-shell.sh")
        self.mode_file = os.path.join(self.work, "mode")
        self.info = os.path.join(self.work, "info")

    def start(self):
        self.desktop.start()
        self._write_shell()
        self._configure_tolmo()
        subprocess.run(["gsettings", "set", "org.gnome.desktop.interface", "monospace-font-name",
                        f"{self.font} {FONT_PT}"], env=self.desktop.env, check=True)

    def stop(self):
        self.desktop.stop()

    def _write_shell(self):
        painter = os.path.join(HERE, "painter.py")
        keys = " ".join(f"{k}={c}" for k, c in KEY_COLOURS.items())
        r, g, b = (int(PROMPT[i:i + 2], 16) for i in (0, 2, 4))
        with open(self.shell, "w") as f:
            f.write(f"""#!/bin/sh
# What every terminal of the bench runs, by the mode the driver wrote.
case "$(cat '{self.mode_file}')" in
  prompt) PS1='\\[\\e[48;2;{r};{g};{b}m\\]    \\[\\e[0m\\] $ ' exec bash --norc --noprofile -i ;;
  keys) exec python3 '{painter}' keys '{self.info}' {MARK} {keys} ;;
  frames) exec python3 '{painter}' frames '{self.info}' {MARK} ;;
esac
""")
        os.chmod(self.shell, 0o755)

    def _configure_tolmo(self):
        data = self.desktop.env["TOLMO_DATA_DIR"]
        with open(os.path.join(data, "config.toml"), "w") as f:
            f.write(f'font_family = "{self.font}"\nfont_size = {FONT_PT * 96 / 72:.4f}\n'
                    f'shell = "{self.shell}"\nlogin_shell = false\n')

    def dismiss_welcome(self):
        """A fresh profile opens on the first-run overlay: mark it seen once, as a user's profile has it."""
        self.desktop.env["TOLMO_AUTOMATION"] = "1"
        try:
            driver = WebDriver(self.desktop, self.tolmo)
            try:
                driver.wait_for_page()
                driver.execute("localStorage.setItem('tolmo.welcomeSeen', '1');")
            finally:
                driver.quit()
        finally:
            self.desktop.env.pop("TOLMO_AUTOMATION", None)
        self.wait_no_tolmo()

    def wait_no_tolmo(self):
        wait_until("the last Tolmo to exit", lambda: not self.on_display(self.tolmo_comm), timeout=30)

    def on_display(self, name):
        """The processes of that name on our display (other sessions run their own)."""
        display = f"DISPLAY={self.desktop.env['DISPLAY']}".encode()
        return [p for p in descendants(1) if comm(p) == name and display in environ(p)]

    def set_mode(self, mode):
        with open(self.mode_file, "w") as f:
            f.write(mode)
        if os.path.exists(self.info):
            os.remove(self.info)

    def run_probe(self, *args, timeout=120):
        done = subprocess.run([self.probe, *args], env=self.desktop.env, capture_output=True, text=True,
                              timeout=timeout)
        if done.returncode != 0:
            raise E2EError(f"probe {' '.join(args)} failed: {done.stderr.strip() or done.stdout.strip()}")
        return done.stdout.split()

    def read_info(self):
        with open(self.info) as f:
            return [int(v) for v in f.read().split()]

    def launch(self, term, mode, grid):
        """Starts the terminal in a mode; the exec'd pid, the start-up milliseconds to the mode's colour
        and the exec's time on the monotonic clock."""
        self.set_mode(mode)
        colour = PROMPT if mode == "prompt" else MARK
        ms, pid, exec_at = self.run_probe("startup", colour, "60000", "--", *term.argv(grid))
        return int(pid), float(ms), float(exec_at)

    def close(self, term, pid):
        stop_processes(sorted(set(descendants(pid) + [p for r in term.roots(pid) for p in descendants(r)])))
        if term.name == "tolmo":
            self.wait_no_tolmo()

    def fitted(self, term, grid):
        """Waits for the painter's report and brings the terminal to the grid."""
        wait_until("the painter to report", lambda: os.path.exists(self.info), timeout=30)
        for _ in range(6):
            info = self.read_info()[:4]
            if tuple(info[:2]) == grid:
                break
            os.remove(self.info)
            # Tolmo's first tab starts before the page has measured its cells: its size comes next.
            if info[2] and info[3]:
                term.fit(grid, info)
            wait_until(f"{term.name} to report its new size", lambda: os.path.exists(self.info), timeout=30)
        else:
            raise E2EError(f"{term.name} did not come to {grid[0]}x{grid[1]} cells")
        # The block after the last repaint, wherever the window ended up.
        x, y, w, h = (int(v) for v in self.run_probe("find", MARK, "30000"))
        return x, y

    def startup_round(self, term):
        """Start-up milliseconds, the settled PSS and Tolmo's own timeline of the start (step to ms
        after the exec)."""
        log = self.desktop.env["PROBE_CHILD_LOG"]
        seen = os.path.getsize(log) if os.path.exists(log) else 0
        pid, ms, exec_at = self.launch(term, "prompt", KEY_GRID)
        mem = self.settled_pss(term, pid)
        self.close(term, pid)
        with open(log, "rb") as f:
            f.seek(seen)
            steps = {}
            for step, mono, _ in timeline_marks(f.read().decode(errors="replace")):
                steps.setdefault(step, mono - exec_at)  # a step a later window repeats counts once, first
        return ms, mem, steps

    def settled_pss(self, term, pid):
        """PSS of the terminal with its one idle tab, once it stopped changing (Tolmo's reserve
        window comes after the first frame): two samples a second apart within 1 %, at most 15 s."""
        def sample():
            return pss_mib(own_processes(term.roots(pid)))
        time.sleep(2)
        last = sample()
        for _ in range(13):
            time.sleep(1)
            now = sample()
            if abs(now - last) <= 0.01 * last:
                return now
            last = now
        return last

    def key_round(self, term):
        pid, _, _ = self.launch(term, "keys", KEY_GRID)
        try:
            x, y = self.fitted(term, KEY_GRID)
            (k1, c1), (k2, c2) = KEY_COLOURS.items()
            out = self.run_probe("keys", str(x), str(y), str(self.args.keys), k1, c1, k2, c2, timeout=600)
            return [int(v) / 1000 for v in out]
        finally:
            self.close(term, pid)

    def stage_round(self, term, mode):
        """Tolmo under automation in a mode; the page's stage timings over the keys or the frames."""
        self.set_mode(mode)
        self.desktop.env["TOLMO_AUTOMATION"] = "1"
        self.desktop.env["TOLMO_STARTUP_TIMELINE"] = "1"
        try:
            driver = WebDriver(self.desktop, self.tolmo)
        finally:
            self.desktop.env.pop("TOLMO_AUTOMATION", None)
            self.desktop.env.pop("TOLMO_STARTUP_TIMELINE", None)
        try:
            driver.wait_for_page()
            x, y = self.fitted(term, KEY_GRID if mode == "keys" else FRAME_GRID)
            start = self.startup_timeline(driver)
            driver.execute("window.__tolmoFrameStages(true);")
            if mode == "keys":
                (k1, c1), (k2, c2) = KEY_COLOURS.items()
                self.run_probe("keys", str(x), str(y), str(self.args.keys), k1, c1, k2, c2, timeout=600)
            else:
                self.desktop.xdotool("key", "space")
                self.run_probe("frames", str(x), str(y), str(FRAME_SECONDS))
            return {**driver.execute("return window.__tolmoFrameStages(true);"), "startup": start}
        finally:
            driver.quit()
            self.wait_no_tolmo()

    def startup_timeline(self, driver):
        """Milliseconds from the process's start to the page's milestones, on the wall clock."""
        [pid] = self.on_display(self.tolmo_comm)
        with open(f"/proc/{pid}/stat") as f:
            start_ticks = int(f.read().rsplit(")", 1)[1].split()[19])
        with open("/proc/stat") as f:
            boot = next(int(line.split()[1]) for line in f if line.startswith("btime"))
        started = (boot + start_ticks / os.sysconf("SC_CLK_TCK")) * 1000
        page = driver.execute(
            "const n = performance.getEntriesByType('navigation')[0];"
            "const r = window.__tolmoFrameStages(false);"
            "return {origin: performance.timeOrigin, dcl: n ? n.domContentLoadedEventEnd : null,"
            " load: n ? n.loadEventEnd : null, firstDraw: r.firstDrawAt};")
        origin = page["origin"]
        marks = driver.execute(
            "return performance.getEntriesByType('mark').filter(m => m.name.startsWith('tolmo:'))"
            ".map(m => [m.name.slice(6), m.startTime]);")
        with open(os.path.join(self.desktop.artifacts, "webdriver.log"), errors="replace") as f:
            backend = {step: wall - started for step, _, wall in timeline_marks(f.read())}
        return {**backend,
                "navigation start": origin - started,
                **{f"page {name}": origin + at - started for name, at in marks},
                "script run (DOMContentLoaded)": origin + page["dcl"] - started if page["dcl"] else None,
                "first frame drawn": page["firstDraw"] - started if page["firstDraw"] else None}

    def frame_round(self, term):
        pid, _, _ = self.launch(term, "frames", FRAME_GRID)
        try:
            x, y = self.fitted(term, FRAME_GRID)
            procs = own_processes(term.roots(pid))
            web = [p for p in procs if comm(p) == "WebKitWebProces"]
            before = sum(cpu_ticks(p) for p in procs), [cpu_ticks(p, p) for p in web]
            self.desktop.xdotool("key", "space")
            t0 = time.monotonic()
            changes, _ = self.run_probe("frames", str(x), str(y), str(FRAME_SECONDS))
            elapsed = time.monotonic() - t0
            hz = os.sysconf("SC_CLK_TCK")
            total = (sum(cpu_ticks(p) for p in procs) - before[0]) / hz / elapsed
            page = max((cpu_ticks(p, p) - b for p, b in zip(web, before[1])), default=None)
            return int(changes) / FRAME_SECONDS, total, (page / hz / elapsed if page is not None else None)
        finally:
            self.close(term, pid)


def timeline_marks(text):
    """Tolmo's "[startup] {step} {monotonic ms} (wall {epoch ms})" lines: (step, monotonic, wall)."""
    marks = []
    for line in text.splitlines():
        m = re.match(r"\[startup\] (.+) ([0-9.]+) \(wall ([0-9.]+)\)$", line)
        if m:
            marks.append((m.group(1), float(m.group(2)), float(m.group(3))))
    return marks


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def pct(values, q):
    s = sorted(values)
    return s[min(len(s) - 1, int(round(q / 100 * (len(s) - 1))))]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tolmo", default=os.path.join(ROOT, "build", "release", "src", "app", "tolmo"))
    parser.add_argument("--probe", default=os.path.join(ROOT, "build", "release", "bench", "window_latency",
                                                        "bench_window_probe"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--keys", type=int, default=100, help="key presses per terminal and round")
    parser.add_argument("--peers", default="gnome-terminal,kitty")
    parser.add_argument("--font", default=FONT_FAMILY, help="the font family every terminal draws with")
    parser.add_argument("--only", default="startup,keys,frames", help="which measurements")
    parser.add_argument("--tolmo-env", action="append", default=[], metavar="NAME=VALUE",
                        help="an environment variable for Tolmo alone (to try a setting)")
    parser.add_argument("--stages", action="store_true", help="first, the page's stage timings under automation")
    parser.add_argument("--keep", action="store_true", help="keep the logs and the profile")
    args = parser.parse_args()
    for path in (args.tolmo, args.probe):
        if not os.access(path, os.X_OK):
            sys.exit(f"window bench: {path} is not built")
    bench = Bench(args)
    terms = [Tolmo(bench)] + [PEERS[p](bench) for p in args.peers.split(",") if p]
    only = set(args.only.split(","))
    results = {t.name: {"startup": [], "pss": [], "keys": [], "frames": [], "timeline": []} for t in terms}
    loads = []
    stages = {}
    loads.append(load_average())
    try:
        bench.start()
        bench.dismiss_welcome()
        if args.stages:
            for mode in ("keys", "frames"):
                stages[mode] = bench.stage_round(terms[0], mode)
        for rnd in range(args.rounds):
            for term in terms:
                r = results[term.name]
                loads.append(load_average())
                if "startup" in only:
                    ms, mem, steps = bench.startup_round(term)
                    r["startup"].append(ms)
                    r["pss"].append(mem)
                    if steps:
                        r["timeline"].append(steps)
                if "keys" in only:
                    r["keys"].extend(bench.key_round(term))
                if "frames" in only:
                    r["frames"].append(bench.frame_round(term))
                print(f"round {rnd + 1} {term.name} done (load {loads[-1]})", file=sys.stderr, flush=True)
    finally:
        loads.append(load_average())
        bench.stop()
        if args.keep:
            print(f"artifacts kept in {bench.work}", file=sys.stderr)
        else:
            shutil.rmtree(bench.work, ignore_errors=True)
    print(f"load average (1 min) during the run: {min(loads, key=float)}–{max(loads, key=float)}")
    for name, r in results.items():
        parts = [name]
        if r["startup"]:
            parts.append("start-up " + ", ".join(f"{v:.0f}" for v in r["startup"]) + " ms")
            parts.append(f"PSS {statistics.median(r['pss']):.0f} MiB")
        if r["keys"]:
            k = r["keys"]
            parts.append(f"key to glyph p50 {pct(k, 50):.1f} ms, p99 {pct(k, 99):.1f} ms, max {max(k):.1f} ms "
                         f"({len(k)} keys)")
        if r["frames"]:
            fps = ", ".join(f"{f:.1f}" for f, _, _ in r["frames"])
            cpu = ", ".join(f"{c * 100:.0f}%" for _, c, _ in r["frames"])
            page = [p for _, _, p in r["frames"] if p is not None]
            parts.append(f"200x50 frames/s {fps} (CPU {cpu}" +
                         (", page thread " + ", ".join(f"{p * 100:.0f}%" for p in page) if page else "") + ")")
        print("; ".join(parts))
    for name, r in results.items():
        if r["timeline"]:
            steps = list(dict.fromkeys(step for t in r["timeline"] for step in t))
            print(f"{name} start-up timeline, ms after the exec (median of {len(r['timeline'])}): " + ", ".join(
                f"{step} {statistics.median(t[step] for t in r['timeline'] if step in t):.0f}" for step in steps)
                + f"; prompt on screen {statistics.median(r['startup']):.0f}")
    for mode, report in stages.items():
        summary = report["stages"]
        print(f"page stages, {mode}: " + ", ".join(
            f"{stage} {v['mean']:.2f} ({v['p50']:.0f}/{v['p99']:.0f}) ms" for stage, v in summary.items()
            if v["count"]) + f" (mean (p50/p99); {summary['draw']['count']} draws, {summary['parse']['count']} frames, "
            f"{summary.get('cells', {'count': 0})['count']} with their cells read)")
        print(f"start-up under automation, {mode} run, ms from the process's start: " + ", ".join(
            f"{k} {v:.0f}" for k, v in sorted(report["startup"].items(), key=lambda kv: kv[1] or 0)
            if v is not None))
    print(json.dumps(results), file=sys.stderr)


if __name__ == "__main__":
    main()
