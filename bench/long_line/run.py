#!/usr/bin/env python3
"""The memory that one tab keeps after 2 GB of output without a line feed, in
the real program with the real page (release build, Xvfb, the end-to-end
harness): the resident memory of the Tolmo process and of its web process
before the output, at its end and after a quiet spell, beside the tab's
scrollback limit (10,000 lines, about 20 MB).

    python3 bench/long_line/run.py [--binary build/release/src/app/tolmo] [--mb 2000]
"""
import argparse
import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from tolmo_e2e import Desktop, WebDriver, app_processes, finish_onboarding, resident_mb, wait_until  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "release", "src", "app", "tolmo"))
    parser.add_argument("--mb", type=int, default=2000)
    parser.add_argument("--quiet-seconds", type=float, default=10)
    args = parser.parse_args()
    desktop = Desktop(os.path.join("/tmp", "tolmo-bench-long-line")).start()
    try:
        driver = WebDriver(desktop, os.path.abspath(args.binary))
        try:
            driver.wait_for_page()
            finish_onboarding(driver)
            wait_until("the first tab", lambda: (driver.invoke("bootstrap_window", {"label": "main"}).get("ok")
                                                 or {}).get("tabs"), timeout=120)
            tab = driver.invoke("list_tabs", {})["ok"][0]["id"]
            pids = wait_until("the processes", lambda: (lambda p: p if len(p) == 2 else None)(
                app_processes(desktop.env["TOLMO_DATA_DIR"])))
            before = {name: resident_mb(pid) for name, pid in pids.items()}
            done = os.path.join(desktop.root, "done")
            line = f"head -c {args.mb * 1000 * 1000} /dev/zero | tr '\\0' a; touch {done}\r"
            started = time.monotonic()
            driver.invoke("write_input", {"tabId": tab, "bytes": list(line.encode())})
            wait_until("the output's end", lambda: os.path.exists(done), timeout=3600, interval=0.5)
            elapsed = time.monotonic() - started
            at_end = {name: resident_mb(pid) for name, pid in pids.items()}
            time.sleep(args.quiet_seconds)  # a benchmark, not a test: memory after a quiet spell
            after = {name: resident_mb(pid) for name, pid in pids.items()}
            print(f"{args.mb} MB without a line feed in {elapsed:.1f} s")
            for name in ("app", "web"):
                print(f"{name}: {before[name]:.0f} MB before, {at_end[name]:.0f} MB at the end, "
                      f"{after[name]:.0f} MB after {args.quiet_seconds:.0f} s quiet")
        finally:
            driver.quit()
    finally:
        desktop.stop()


if __name__ == "__main__":
    main()
