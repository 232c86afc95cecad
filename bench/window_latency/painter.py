"""The program a terminal runs for bench/window_latency/run.py.

  painter.py keys INFO COLOUR KEY=COLOUR...   paints a block of cells in COLOUR,
      then, for each key read, in the colour chosen for that key
  painter.py frames INFO COLOUR               paints the block in COLOUR, then,
      after one key, rewrites every cell of the screen as fast as the terminal
      takes it, the block in a new colour each frame (consecutive frames never
      share one)

INFO is a file that receives "cols rows xpixel ypixel pid" once the program
runs, so the driver can check the grid and stop the program. Colours are six
hexadecimal digits."""

import fcntl
import os
import signal
import struct
import sys
import termios
import tty

BLOCK_ROWS, BLOCK_COLS = 3, 8


def sgr_bg(colour):
    return f"\x1b[48;2;{int(colour[0:2], 16)};{int(colour[2:4], 16)};{int(colour[4:6], 16)}m"


def block(colour):
    rows = "".join(f"\x1b[{r + 1};1H{' ' * BLOCK_COLS}" for r in range(BLOCK_ROWS))
    return (sgr_bg(colour) + rows + "\x1b[0m").encode()


def report(info):
    rows, cols, xpix, ypix = struct.unpack("HHHH", fcntl.ioctl(1, termios.TIOCGWINSZ, b"\0" * 8))
    with open(info + ".tmp", "w") as f:
        f.write(f"{cols} {rows} {xpix} {ypix} {os.getpid()}\n")
    os.rename(info + ".tmp", info)
    return cols, rows


def on_resize(info, colour):
    """Paints the block again after a resize and reports the new grid."""
    def repaint(_signum, _frame):
        os.write(1, b"\x1b[2J" + block(colour))
        report(info)
    signal.signal(signal.SIGWINCH, repaint)


def keys(info, first, choices):
    colours = {k.encode(): c for k, c in (c.split("=", 1) for c in choices)}
    tty.setraw(0)
    os.write(1, b"\x1b[?25l\x1b[2J" + block(first))
    on_resize(info, first)
    report(info)
    while True:
        key = os.read(0, 1)
        if not key or key == b"\x03":
            return
        if key in colours:
            os.write(1, block(colours[key]))


def frames(info, first):
    tty.setraw(0)
    os.write(1, b"\x1b[?25l\x1b[2J" + block(first))
    on_resize(info, first)
    report(info)
    # The driver finds the block, then starts the flood with a key.
    os.read(0, 1)
    signal.signal(signal.SIGWINCH, signal.SIG_DFL)
    cols, rows = os.get_terminal_size(1)
    n = 0
    while True:
        out = ["\x1b[H"]
        for r in range(rows):
            out.append(f"\x1b[{r + 1};1H")
            # Every cell a new character and colour, frame after frame.
            fg = (n * 7 + r * 3) % 216 + 16
            out.append(f"\x1b[38;5;{fg}m")
            out.append("".join(chr(33 + (n + r + c) % 94) for c in range(cols)))
        out.append("\x1b[0m")
        os.write(1, "".join(out).encode() + block(f"{n * 53 % 256:02x}{n * 97 % 256:02x}80"))
        n += 1


def main():
    mode, info = sys.argv[1], sys.argv[2]
    if mode == "keys":
        keys(info, sys.argv[3], sys.argv[4:])
    elif mode == "frames":
        frames(info, sys.argv[3])
    else:
        sys.exit(f"painter: unknown mode {mode}")


if __name__ == "__main__":
    main()
