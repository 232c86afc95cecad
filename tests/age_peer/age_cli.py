#!/usr/bin/env python3
"""Runs the age CLI with a passphrase. age reads passphrases only from its
terminal, so it runs on a pseudo-terminal and every prompt that asks for a
passphrase is answered.

    age_cli.py encrypt IN OUT PASSPHRASE [--armor]
    age_cli.py decrypt IN OUT PASSPHRASE

Exits with age's status; what age wrote to its terminal goes to stderr.
"""
import os
import pty
import select
import sys


def answer_prompts(fd, passphrase, idle_limit):
    """Reads the child's terminal until it closes or stays silent for
    idle_limit seconds, answering each passphrase prompt once; returns what
    the child wrote and whether it went silent."""
    seen = b""
    answered = 0
    while True:
        ready, _, _ = select.select([fd], [], [], idle_limit)
        if not ready:
            return seen, True
        try:
            data = os.read(fd, 4096)
        except OSError:  # the child closed its terminal
            return seen, False
        if not data:
            return seen, False
        seen += data
        # Each prompt ends with ": "; answer the ones not answered yet.
        while seen.lower().count(b"passphrase") > answered and seen.rstrip().endswith(b":"):
            os.write(fd, passphrase.encode() + b"\n")
            answered += 1


def run(argv, passphrase):
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    seen, silent = answer_prompts(fd, passphrase, 120)
    if silent:
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    sys.stderr.write(seen.decode("utf-8", "replace"))
    return os.waitstatus_to_exitcode(status)


def main():
    mode, source, target, passphrase = sys.argv[1:5]
    armor = ["-a"] if "--armor" in sys.argv[5:] else []
    if mode == "encrypt":
        argv = ["age", "-p"] + armor + ["-o", target, source]
    elif mode == "decrypt":
        argv = ["age", "-d", "-o", target, source]
    else:
        sys.exit("unknown mode " + mode)
    return run(argv, passphrase)


if __name__ == "__main__":
    sys.exit(main())
