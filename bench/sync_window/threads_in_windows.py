#!/usr/bin/env python3
"""Which threads held the CPUs while the page's thread stood still:
`python3 bench/sync_window/threads_in_windows.py PERF_DATA UNIX:MS...`.

PERF_DATA is a system-wide profile taken beside `run.py` on the wall clock,
for example `perf record -a -k CLOCK_REALTIME -F 500 -g -o PERF_DATA` (the
clock lets its times be matched with the page's); each UNIX:MS is a task
`run.py` printed on that clock. For each task: the samples per CPU (a CPU
with none ran nothing, not even the load beside), the threads that ran on
the CPUs the page runs on (`--cpus`), and their commonest innermost
functions.
"""

import argparse
import collections
import re
import subprocess
import sys

HEADER = re.compile(r"\s*(?P<comm>.+?)\s+(?P<pid>\d+)/(?P<tid>\d+)\s+\[(?P<cpu>\d+)\]\s+(?P<time>[\d.]+):")
# How many sample stacks a window may hold before it is cut: a bound on what a long profile keeps.
MOST_SAMPLES_PER_WINDOW = 100_000


def samples(perf_data):
    """(time, cpu, "comm pid/tid", innermost user-space function) for every sample, in order."""
    script = subprocess.Popen(["perf", "script", "-i", perf_data, "-F", "comm,pid,tid,cpu,time,ip,sym,dso"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, errors="replace")
    current = None
    for line in script.stdout:
        found = HEADER.match(line) if not line.startswith("\t") else None
        if found:
            if current:
                yield current
            current = [float(found["time"]), int(found["cpu"]),
                       f"{found['comm']} {found['pid']}/{found['tid']}", None]
        elif current and current[3] is None and line.strip() and "kallsyms" not in line:
            parts = line.split(None, 1)
            current[3] = parts[1].strip() if len(parts) > 1 else parts[0]
    if current:
        yield current
    if script.wait() != 0:
        sys.exit(f"perf script could not read {perf_data} (exit {script.returncode})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("perf_data")
    parser.add_argument("windows", nargs="+", help="UNIX:MS as run.py prints them")
    parser.add_argument("--cpus", default="6,7", help="the CPUs the bench ran on")
    args = parser.parse_args()
    cpus = {int(c) for c in args.cpus.split(",")}
    windows = [(float(w.split(":")[0]), float(w.split(":")[1]) / 1000) for w in args.windows]
    held = [[] for _ in windows]
    for sample in samples(args.perf_data):
        for i, (start, span) in enumerate(windows):
            if start <= sample[0] <= start + span and len(held[i]) < MOST_SAMPLES_PER_WINDOW:
                held[i].append(sample)
    for (start, span), inside in zip(windows, held):
        per_cpu = collections.Counter(s[1] for s in inside)
        ours = [s for s in inside if s[1] in cpus]
        threads = collections.Counter(s[2] for s in ours)
        functions = collections.Counter((s[2].split(" ")[0], s[3]) for s in ours)
        print(f"{start:.3f} +{span * 1000:.0f} ms: samples per CPU {dict(sorted(per_cpu.items()))}")
        print("  threads on " + args.cpus + ": " + ", ".join(f"{name} {n}" for name, n in threads.most_common(6)))
        print("  functions: " + ", ".join(f"{comm}:{fn} {n}" for (comm, fn), n in functions.most_common(8)))


if __name__ == "__main__":
    main()
