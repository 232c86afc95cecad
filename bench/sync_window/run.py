#!/usr/bin/env python3
"""A sync cycle that brings a large address book, in the real window:
`python3 bench/sync_window/run.py`.

For each size (`--sizes`, default 5000:8500,50000:1000 as hosts:groups) a
fresh profile opens the Sync section while another device's document of that
many hosts waits, age-encrypted, in an Apache mod_dav folder on 127.0.0.1.
The driver fills in the form and presses Save, which runs the first cycle:
pull, merge, write every host and group, and no upload (the document is
already the merged one). Printed per size: the cycle's time from the press to
"Saved and synced.", the longest task of the page's thread meanwhile (a
zero-delay timer chain: the longest gap between two of its turns), and the
rows that landed, then the page's marks in the cycle and every task over
100 ms with when it began and the page's last mark before it, and those
tasks again on the wall clock for `threads_in_windows.py`.

Needs the program built (`--tolmo`, default build/release/src/app/tolmo).
"""

import argparse
import os
import sqlite3
import sys
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import address_book_document  # noqa: E402
import age_passphrase  # noqa: E402
from sync_test import ApacheDav, fill_sync_form, place_document  # noqa: E402
from tolmo_e2e import Desktop, WebDriver, open_settings, wait_until  # noqa: E402

PASSPHRASE = "one passphrase for every device"
# The work factor the app writes with, so the pull decrypts as it would in use.
WORK_FACTOR = 18

# A gap of the timer chain longer than this is listed with the cycle's marks.
LONG_MS = 100

# Installed before the press; `window.__cycle` holds the answer once the note says how the save went.
PROBE = """
const started = performance.now();
const probe = {origin: performance.timeOrigin, pressed: null, ended: null, note: null, longest: 0, longestAt: 0, long: [], marks: []};
window.__cycle = probe;
const note = () => document.querySelector('.settings-sync .status-note');
document.addEventListener('click', (e) => {
  if (probe.pressed === null && e.target.closest('[data-action="sync-save"]')) probe.pressed = performance.now();
}, true);
let last = started;
// The step a long task came in: the page's last mark before it began.
const lastMark = () => {
  const marks = performance.getEntriesByType('mark').filter((m) => m.startTime <= last);
  return marks.length === 0 ? 'none' : marks[marks.length - 1].name.replace(/^tolmo:/, '');
};
function turn() {
  const now = performance.now();
  if (probe.pressed !== null && now - last > probe.longest) { probe.longest = now - last; probe.longestAt = now - probe.pressed; }
  if (probe.pressed !== null && now - last > LONG_MS) probe.long.push([last - probe.pressed, now - last, lastMark()]);
  last = now;
  const text = note() ? note().textContent.trim() : '';
  if (probe.pressed !== null && text.startsWith('Saved')) {
    probe.ended = now;
    probe.note = text;
    probe.marks = performance.getEntriesByType('mark').filter((m) => m.startTime >= probe.pressed)
      .map((m) => [m.name, m.startTime - probe.pressed]);
    return;
  }
  if (now - started > 600000) { probe.note = 'no answer in 600 s'; probe.ended = now; return; }
  setTimeout(turn, 0);
}
setTimeout(turn, 0);
"""


def one_size(tolmo, hosts, groups, artifacts):
    dav = ApacheDav()
    desktop = Desktop(os.path.join(artifacts, str(hosts))).start()
    try:
        data = desktop.env["TOLMO_DATA_DIR"]
        with open(os.path.join(data, "config.toml"), "w") as f:
            f.write('[ui]\nstartup_view = "home"\n')
        doc = address_book_document.build(hosts, groups)
        text = address_book_document.canonical_text(doc).encode()
        place_document(dav, age_passphrase.encrypt(text, PASSPHRASE, WORK_FACTOR))
        driver = WebDriver(desktop, tolmo)
        try:
            open_settings(driver)
            fill_sync_form(driver, dav.url("sync/"), PASSPHRASE)
            driver.execute(PROBE.replace("LONG_MS", str(LONG_MS)))
            driver.click('[data-action="sync-save"]')
            probe = wait_until("the cycle to end", lambda: driver.execute(
                "return window.__cycle.ended === null ? null : window.__cycle;"), timeout=660, interval=1)
        finally:
            driver.quit()
        with sqlite3.connect(os.path.join(data, "tolmo.db")) as conn:
            landed = {table: conn.execute(f"SELECT count(*) FROM {table}").fetchone()[0]
                      for table in ("ssh_hosts", "ssh_groups", "ssh_port_forwards")}
        return probe, landed, len(text)
    finally:
        desktop.stop()
        dav.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tolmo", default=os.path.join(ROOT, "build", "release", "src", "app", "tolmo"))
    parser.add_argument("--sizes", default="5000:8500,50000:1000")
    parser.add_argument("--artifacts", default="/tmp/tolmo-sync-window")
    args = parser.parse_args()
    print(f"load average {os.getloadavg()[0]:.1f}")
    for size in args.sizes.split(","):
        hosts, groups = (int(n) for n in size.split(":"))
        started = time.monotonic()
        probe, landed, size_bytes = one_size(args.tolmo, hosts, groups, args.artifacts)
        cycle = probe["ended"] - probe["pressed"]
        print(f"{hosts:>6} hosts, {groups:>5} groups ({size_bytes / 1e6:.1f} MB): cycle {cycle / 1000:.1f} s, "
              f"longest task {probe['longest']:.0f} ms (at {probe['longestAt'] / 1000:.1f} s), "
              f"\"{probe['note']}\"; landed {landed['ssh_hosts']} hosts, {landed['ssh_groups']} groups, "
              f"{landed['ssh_port_forwards']} forwards; {time.monotonic() - started:.0f} s in all", flush=True)
        print("  marks (s after the press): " + ", ".join(f"{name.removeprefix('tolmo:')} {at / 1000:.2f}"
                                                     for name, at in probe["marks"]))
        print(f"  tasks over {LONG_MS} ms (start s, ms): " + (", ".join(f"{at / 1000:.2f} {took:.0f} (after {mark})"
                                                                      for at, took, mark in probe["long"]) or "none"),
              flush=True)
        if probe["long"]:
            # The same tasks on the wall clock, to be found in a system-wide profile (threads_in_windows.py).
            pressed = probe["origin"] + probe["pressed"]
            print("  the same as UNIX time:ms: " + " ".join(f"{(pressed + at) / 1000:.3f}:{took:.0f}"
                                                         for at, took, _ in probe["long"]), flush=True)


if __name__ == "__main__":
    main()
