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
import select
import shutil
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PASS = "bench pass phrase"


def timed(argv, answer_prompts):
    """Runs argv (on a pseudo-terminal when age must be asked for the
    passphrase); returns (seconds, peak RSS in MiB, exit status)."""
    start = time.perf_counter()
    if answer_prompts:
        pid, fd = pty.fork()
        if pid == 0:
            os.execvp(argv[0], argv)
        seen, answered = b"", 0
        while True:
            ready, _, _ = select.select([fd], [], [], 600)
            if not ready:
                break
            try:
                data = os.read(fd, 4096)
            except OSError:
                break
            if not data:
                break
            seen += data
            while seen.lower().count(b"passphrase") > answered and seen.rstrip().endswith(b":"):
                os.write(fd, PASS.encode() + b"\n")
                answered += 1
    else:
        pid = os.fork()
        if pid == 0:
            os.execvp(argv[0], argv)
    _, status, usage = os.wait4(pid, 0)
    return time.perf_counter() - start, usage.ru_maxrss / 1024, os.waitstatus_to_exitcode(status)


def best(runs):
    return min(r[0] for r in runs), max(r[1] for r in runs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mib", type=int, default=256)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--tool", default=os.path.join(ROOT, "build/release/bench/age/bench_age"))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="tolmo-age-bench-")
    try:
        plain = os.path.join(work, "plain")
        with open(plain, "wb") as f:
            for _ in range(args.mib):
                f.write(os.urandom(1 << 20))
        rows = []
        for name, encrypt, decrypt, prompts in [
            ("ours", lambda o: [args.tool, "encrypt", plain, o, PASS],
             lambda i, o: [args.tool, "decrypt", i, o, PASS], False),
            ("age CLI", lambda o: ["age", "-p", "-o", o, plain],
             lambda i, o: ["age", "-d", "-o", o, i], True),
        ]:
            sealed = os.path.join(work, name.replace(" ", "_") + ".age")
            opened = os.path.join(work, name.replace(" ", "_") + ".out")
            enc = [timed(encrypt(sealed), prompts) for _ in range(args.repeat)]
            dec = [timed(decrypt(sealed, opened), prompts) for _ in range(args.repeat)]
            if any(r[2] != 0 for r in enc + dec):
                raise SystemExit(name + " failed")
            with open(opened, "rb") as a, open(plain, "rb") as b:
                if a.read() != b.read():
                    raise SystemExit(name + " did not round-trip")
            rows.append((name,) + best(enc) + best(dec))
        print(f"{args.mib} MiB, best of {args.repeat} (the scrypt derivation at work factor 18 included)")
        print(f"{'':10} {'encrypt s':>10} {'peak MiB':>9} {'decrypt s':>10} {'peak MiB':>9}")
        for name, es, em, ds, dm in rows:
            print(f"{name:10} {es:10.2f} {em:9.0f} {ds:10.2f} {dm:9.0f}")
        ours, cli = rows[0], rows[1]
        print(f"ours / CLI time: encrypt {ours[1] / cli[1]:.2f}x, decrypt {ours[3] / cli[3]:.2f}x")

        sealed = os.path.join(work, "ours.age")
        with open(sealed, "rb") as f:
            text = f.read()
        print("opening a file whose work factor is refused (ours):")
        for factor in (b"23", b"40", b"018"):
            edited = os.path.join(work, "wf.age")
            with open(edited, "wb") as f:
                f.write(text.replace(b" 18\n", b" " + factor + b"\n", 1))
            seconds, peak, _ = timed([args.tool, "decrypt", edited, os.devnull, PASS], False)
            print(f"  work factor {factor.decode():>3}: {seconds * 1000:7.1f} ms, peak {peak:.0f} MiB")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
