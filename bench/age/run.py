#!/usr/bin/env python3
"""Our age encryption beside the age CLI, in one run: wall time and peak
resident memory of encrypting and decrypting one file (256 MiB by default),
and how long opening a file with an oversized work factor takes.

    python3 bench/age/run.py [--mib N] [--repeat N] [--tool build/release/bench/age/bench_age]

Build first: cmake --preset release && cmake --build build/release --target bench_age
"""
import argparse
import os
import pty
import shutil
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "age_peer"))
from age_cli import answer_prompts  # noqa: E402  the pty driver the peer tests use
PASS = "bench pass phrase"


def timed(argv, prompts):
    """Runs argv (on a pseudo-terminal when age must be asked for the
    passphrase); returns (seconds, peak RSS in MiB, exit status)."""
    start = time.perf_counter()
    if prompts:
        pid, fd = pty.fork()
        if pid == 0:
            os.execvp(argv[0], argv)
        answer_prompts(fd, PASS, 600)
    else:
        pid = os.fork()
        if pid == 0:
            # Its own session, as pty.fork gives the CLI: with autogroup
            # scheduling a session is a group that gets its own share of
            # the CPU, so under load the two would otherwise not be alike.
            os.setsid()
            os.execvp(argv[0], argv)
    _, status, usage = os.wait4(pid, 0)
    return (time.perf_counter() - start, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024,
            os.waitstatus_to_exitcode(status))


def best(runs):
    """Fastest wall time, least CPU time, highest peak memory."""
    return min(r[0] for r in runs), min(r[1] for r in runs), max(r[2] for r in runs)


def check(name, encrypt, decrypt, prompts, sealed, plain):
    """One untimed round trip through files, which also leaves `sealed`."""
    opened = sealed + ".out"
    if timed(encrypt(sealed), prompts)[3] != 0 or timed(decrypt(sealed, opened), prompts)[3] != 0:
        raise SystemExit(name + " failed")
    with open(opened, "rb") as a, open(plain, "rb") as b:
        if a.read() != b.read():
            raise SystemExit(name + " did not round-trip")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mib", type=int, default=256)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--tool", default=os.path.join(ROOT, "build/release/bench/age/bench_age"))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="tolmo-age-bench-")
    try:
        plain = os.path.join(work, "plain")
        # One write, as our tool writes the file it seals, so both of its
        # inputs sit in the page cache in pages as large as the kernel makes
        # them: mapped in 4 KiB pages, a file's first reads here cost a
        # fault in the hypervisor per page (a third of a second for 256 MiB),
        # which the CLI, reading through read(), never pays, and which a
        # backup's archive, built in memory, has paid before it is sealed.
        with open(plain, "wb") as f:
            f.write(os.urandom(args.mib << 20))
        tools = [
            ("ours", lambda o: [args.tool, "encrypt", plain, o, PASS],
             lambda i, o: [args.tool, "decrypt", i, o, PASS], False),
            ("age CLI", lambda o: ["age", "-p", "-o", o, plain],
             lambda i, o: ["age", "-d", "-o", o, i], True),
        ]
        runs = {name: ([], []) for name, _, _, _ in tools}
        # Interleaved, so a change in the machine's load hits both alike.
        # Timed runs write to /dev/null: the cost of a 256 MiB output file
        # is the disk's, not the cipher's.
        for _ in range(args.repeat):
            for name, encrypt, decrypt, prompts in tools:
                sealed = os.path.join(work, name.replace(" ", "_") + ".age")
                if not os.path.exists(sealed):
                    check(name, encrypt, decrypt, prompts, sealed, plain)
                runs[name][0].append(timed(encrypt(os.devnull), prompts))
                runs[name][1].append(timed(decrypt(sealed, os.devnull), prompts))
                if any(r[3] != 0 for r in runs[name][0] + runs[name][1]):
                    raise SystemExit(name + " failed")
        rows = [(name,) + best(runs[name][0]) + best(runs[name][1]) for name, _, _, _ in tools]
        print(f"{args.mib} MiB, best of {args.repeat} (the scrypt derivation at work factor 18 included)")
        print(f"{'':10} {'enc wall s':>10} {'enc cpu s':>10} {'peak MiB':>9} {'dec wall s':>10} {'dec cpu s':>10} {'peak MiB':>9}")
        for name, ew, ec, em, dw, dc, dm in rows:
            print(f"{name:10} {ew:10.2f} {ec:10.2f} {em:9.0f} {dw:10.2f} {dc:10.2f} {dm:9.0f}")
        ours, cli = rows[0], rows[1]
        print(f"ours / CLI wall time: encrypt {ours[1] / cli[1]:.2f}x, decrypt {ours[4] / cli[4]:.2f}x")

        small, sealed = os.path.join(work, "small"), os.path.join(work, "small.age")
        with open(small, "wb") as f:
            f.write(os.urandom(1024))
        timed([args.tool, "encrypt", small, sealed, PASS], False)
        with open(sealed, "rb") as f:
            text = f.read()
        print("opening a 1 KiB file whose work factor is refused (ours; the process start included):")
        for factor in (b"23", b"40", b"018"):
            edited = os.path.join(work, "wf.age")
            with open(edited, "wb") as f:
                f.write(text.replace(b" 18\n", b" " + factor + b"\n", 1))
            seconds, _, peak, _ = timed([args.tool, "decrypt", edited, os.devnull, PASS], False)
            print(f"  work factor {factor.decode():>3}: {seconds * 1000:7.1f} ms, peak {peak:.0f} MiB")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
