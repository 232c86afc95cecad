#!/usr/bin/env python3
"""Backup export of a large data folder: 10,000 hosts with two port forwards
each in the real schema, a 5 MB vault snapshot, the configuration and the
key file. Times our export unencrypted and encrypted, and the age CLI
encrypting the same archive, in one run (best of --repeat by wall time;
wall and CPU seconds, CPU being the steadier figure on a busy machine).

    python3 bench/backup/run.py [--repeat N] [--tool build/release/bench/backup/bench_backup]

Build first: cmake --preset release && cmake --build build/release --target bench_backup
"""
import argparse
import glob
import os
import pty
import shutil
import sqlite3
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "age_peer"))
from age_cli import answer_prompts  # noqa: E402  the pty driver the peer tests use
PASS = "bench pass phrase"
HOSTS = 10_000


def make_data(folder):
    db = sqlite3.connect(os.path.join(folder, "tolmo.db"))
    db.execute("PRAGMA journal_mode = WAL")
    for migration in sorted(glob.glob(os.path.join(ROOT, "migrations", "*.sql"))):
        with open(migration) as f:
            db.executescript(f.read())
    now = "2026-01-01T00:00:00.000Z"
    db.executemany(
        "INSERT INTO ssh_hosts (label, hostname, port, username, auth_method, created_at, updated_at)"
        " VALUES (?, ?, 22, 'deploy', 'agent', ?, ?)",
        [(f"host {i}", f"host-{i}.example.internal", now, now) for i in range(HOSTS)])
    db.executemany(
        "INSERT INTO ssh_port_forwards (host_id, kind, bind_host, bind_port, target_host, target_port, created_at)"
        " VALUES (?, ?, '127.0.0.1', ?, ?, ?, ?)",
        [(h, kind, 10000 + h % 50000, "db.internal" if kind == "local" else None, 5432 if kind == "local" else None,
          now) for h in range(1, HOSTS + 1) for kind in ("local", "dynamic")])
    db.commit()
    db.close()
    with open(os.path.join(folder, "tolmo.vault"), "wb") as f:
        f.write(os.urandom(5 * 1000 * 1000))
    with open(os.path.join(folder, "vault.key"), "wb") as f:
        f.write(os.urandom(32))
    with open(os.path.join(folder, "config.toml"), "w") as f:
        f.write('font_size = 13\n\n[ui]\nstartup_view = "home"\n')
    with open(os.path.join(folder, "data_version"), "w") as f:
        f.write("1")


def timed(argv, prompts=False):
    start = time.perf_counter()
    if prompts:
        pid, fd = pty.fork()
        if pid == 0:
            os.execvp(argv[0], argv)
        answer_prompts(fd, PASS, 600)
    else:
        pid = os.fork()
        if pid == 0:
            os.execvp(argv[0], argv)
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed")
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "release", "bench", "backup", "bench_backup"))
    args = parser.parse_args()
    if not os.access(args.tool, os.X_OK):
        sys.exit(f"build {args.tool} first")
    work = tempfile.mkdtemp(prefix="tolmo-bench-backup-")
    try:
        data = os.path.join(work, "data")
        os.mkdir(data)
        make_data(data)
        plain = os.path.join(work, "plain.tolmo")
        best = lambda argv, prompts=False: min((timed(argv, prompts) for _ in range(args.repeat)), key=lambda t: t[0])
        unencrypted = best([args.tool, data, plain])
        encrypted = best([args.tool, data, os.path.join(work, "sealed.tolmo"), PASS])
        cli = best(["age", "-p", "-o", os.path.join(work, "cli.age"), plain], prompts=True)
        print(f"data: {HOSTS} hosts, {2 * HOSTS} forwards, tolmo.db {os.path.getsize(os.path.join(data, 'tolmo.db'))} B,"
              f" tolmo.vault 5000000 B; archive {os.path.getsize(plain)} B; best of {args.repeat}")
        print(f"{'':<34}{'wall':>8}  {'cpu':>8}")
        print(f"{'export, unencrypted':<34}{unencrypted[0]:8.3f}  {unencrypted[1]:8.3f} s   (goal <= 0.5 s)")
        print(f"{'export, encrypted':<34}{encrypted[0]:8.3f}  {encrypted[1]:8.3f} s   (goal <= age CLI + 0.5 s)")
        print(f"{'age -p on the same archive':<34}{cli[0]:8.3f}  {cli[1]:8.3f} s")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
