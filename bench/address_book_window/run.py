#!/usr/bin/env python3
"""The address book at size in the real window: `python3 bench/address_book_window/run.py`.

For each size (`--hosts`, default 100,1000,5000,20000) a fresh profile is
started once so its database exists, then filled with that many hosts in
groups of 50 (sqlite3), and the program is started again on its Home view.
Printed per size: from the page's start (its time origin) to the first host
card on screen (the page's own mark of the first cards painted, or else of the
first cards put in the document, when they were there before the probe could
be installed) and to every host listed (the cards say how many the list
holds; a page that draws every card is counted by its cards), and the longest
stall of the page's thread seen by a probe that the driver installs as soon as
it can reach the page (a zero-delay timer chain: the longest gap between two
of its turns, so the longest task), also counted from the first card on;
then the page's start: its time origin on the wall clock (to place a profile
taken on CLOCK_REALTIME), the document's and each fetched file's times and the
marks the page sets as it starts (script run, bootstrap, app mounted, window
role known, first hosts asked for and arrived, first cards drawn), and every
task over 50 ms that the probe saw (the first 40), to place the long ones
among the marks.

Needs the program built (`--tolmo`, default build/release/src/app/tolmo).
"""

import argparse
import os
import sqlite3
import sys
import time
import uuid

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from tolmo_e2e import Desktop, WebDriver, finish_onboarding, wait_until  # noqa: E402

HOSTS_PER_GROUP = 50

# Installed as early as the driver reaches the page; answers once every host
# is listed and the page has then been quiet (no gap over 100 ms) for two
# seconds, or after 90 seconds.
PROBE = """
const hosts = arguments[0];
const done = arguments[arguments.length - 1];
const started = performance.now();
let last = started, longest = 0, longestAt = 0, longestAfter = 0, firstCard = null, allListed = null;
// The tasks over 50 ms as [end, length]; the first ones only, so the answer stays small.
const long = [];
let quietSince = started;
const card = () => document.querySelector('.host-card');
const listed = () => {
  const first = card();
  if (!first) return 0;
  const size = first.getAttribute('aria-setsize');
  return size === null ? document.querySelectorAll('.host-card').length : Number(size);
};
if (card()) firstCard = started;
function turn() {
  const now = performance.now();
  const gap = now - last;
  if (gap > longest) { longest = gap; longestAt = now; }
  if (gap > 50 && long.length < 40) long.push([now, gap]);
  if (firstCard !== null) longestAfter = Math.max(longestAfter, gap);
  if (gap > 100) quietSince = now;
  last = now;
  if (firstCard === null && card()) firstCard = now;
  if (allListed === null && listed() >= hosts) allListed = now;
  if ((allListed !== null && now - quietSince > 2000) || now - started > 90000) {
    done({probe_at: started, time_origin: performance.timeOrigin, first_card: firstCard, all_listed: allListed, longest_task: longest,
          longest_after_first_card: longestAfter,
          longest_at: longestAt, long_tasks: long, cards: document.querySelectorAll('.host-card').length,
          marks: performance.getEntriesByType('mark').map(m => [m.name, m.startTime]),
          navigation: (({responseEnd, domInteractive, domContentLoadedEventEnd, loadEventEnd}) =>
            ({responseEnd, domInteractive, domContentLoadedEventEnd, loadEventEnd}))(
            performance.getEntriesByType('navigation')[0] || {}),
          resources: performance.getEntriesByType('resource').map(r => [r.name, r.startTime, r.responseEnd])});
    return;
  }
  setTimeout(turn, 0);
}
setTimeout(turn, 0);
"""


def switch_to_main(driver):
    def found():
        for handle, shown in driver.window_labels():
            if shown == "main":
                driver.switch_to(handle)
                return True
        return False
    wait_until("the main window", found)


def seed(db_path, hosts):
    now = "2026-01-01T00:00:00.000Z"
    with sqlite3.connect(db_path) as conn:
        groups = (hosts + HOSTS_PER_GROUP - 1) // HOSTS_PER_GROUP
        conn.executemany(
            "INSERT INTO ssh_groups (label, parent_id, open, hidden, sync_id, created_at, updated_at) "
            "VALUES (?, NULL, 0, 0, ?, ?, ?)",
            [(f"group {g}", uuid.uuid4().hex, now, now) for g in range(groups)])
        first_group = conn.execute("SELECT min(id) FROM ssh_groups").fetchone()[0]
        conn.executemany(
            "INSERT INTO ssh_hosts (label, hostname, port, username, auth_method, group_id, sync_id, "
            "created_at, updated_at) VALUES (?, ?, 22, 'ops', 'agent', ?, ?, ?, ?)",
            [(f"web {i}", f"web{i}.example.test", first_group + i // HOSTS_PER_GROUP, uuid.uuid4().hex, now, now)
             for i in range(hosts)])


def one_size(tolmo, hosts, artifacts):
    desktop = Desktop(os.path.join(artifacts, str(hosts))).start()
    try:
        data = desktop.env["TOLMO_DATA_DIR"]
        with open(os.path.join(data, "config.toml"), "w") as f:
            f.write('[ui]\nstartup_view = "home"\n')
        driver = WebDriver(desktop, tolmo)
        switch_to_main(driver)
        wait_until("the host list", lambda: driver.execute("return !!document.querySelector('.host-list-screen');"))
        finish_onboarding(driver)
        driver.quit()
        seed(os.path.join(data, "tolmo.db"), hosts)
        driver = WebDriver(desktop, tolmo)
        try:
            switch_to_main(driver)
            driver._session("POST", "/timeouts", {"script": 120_000})
            return driver._session("POST", "/execute/async", {"script": PROBE, "args": [hosts]}, timeout=150)
        finally:
            driver.quit()
    finally:
        desktop.stop()


def timeline(r):
    """The page's start in time order: the document, each file it fetched (name: asked–arrived),
    the page's own marks."""
    steps = [(at, f"document {name}") for name, at in r["navigation"].items() if at]
    steps += [(start, f"{os.path.basename(name)} {start:.0f}–{end:.0f}") for name, start, end in r["resources"]]
    steps += [(at, name.removeprefix("tolmo:")) for name, at in r["marks"]]
    return ", ".join(text if "–" in text else f"{text} {at:.0f}" for at, text in sorted(steps))


def long_tasks(r):
    return ", ".join(f"{end - gap:.0f}–{end:.0f}" for end, gap in r["long_tasks"]) or "none"


def first_card_text(r):
    """The probe's first card; when the cards were already there as the probe arrived, the page's own
    mark of the first cards painted, or of the first cards put in the document (their paint follows
    at the next frame) from a page that does not mark its paint."""
    if r["first_card"] is None:
        return "none"
    marks = dict(r["marks"])
    painted = marks.get("tolmo:first-cards-painted")
    drawn = marks.get("tolmo:first-cards-drawn")
    if r["first_card"] == r["probe_at"] and painted is not None:
        return f"{painted:.0f} ms (the page's mark: painted before the probe came)"
    if r["first_card"] == r["probe_at"] and drawn is not None:
        return f"{drawn:.0f} ms (the page's mark: drawn before the probe came)"
    return f"{r['first_card']:.0f} ms"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tolmo", default=os.path.join(ROOT, "build", "release", "src", "app", "tolmo"))
    parser.add_argument("--hosts", default="100,1000,5000,20000")
    parser.add_argument("--artifacts", default="/tmp/tolmo-address-book-window")
    args = parser.parse_args()
    print(f"load average {os.getloadavg()[0]:.1f}")
    for hosts in (int(n) for n in args.hosts.split(",")):
        started = time.monotonic()
        r = one_size(args.tolmo, hosts, args.artifacts)
        first = first_card_text(r)
        listed = "never" if r["all_listed"] is None else f"{r['all_listed']:.0f} ms"
        print(f"{hosts:>6} hosts: first card {first}, all listed {listed}, longest task {r['longest_task']:.0f} ms "
              f"(at {r['longest_at']:.0f} ms; probe from {r['probe_at']:.0f} ms; "
              f"{r['longest_after_first_card']:.0f} ms after the first card), {r['cards']} cards drawn; "
              f"{time.monotonic() - started:.0f} s in all", flush=True)
        print(f"{'':>6}        the page's start (ms from its time origin, {r['time_origin'] / 1000:.3f} on the wall "
              f"clock): {timeline(r)}", flush=True)
        print(f"{'':>6}        tasks over 50 ms seen by the probe (ms, start–end): {long_tasks(r)}", flush=True)


if __name__ == "__main__":
    main()
