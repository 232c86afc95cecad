#!/usr/bin/env python3
"""A session bus that is not ready at first. Listens on the socket path,
drops the first connection it accepts, removes the socket and then becomes
the bus program given after it, which makes the socket anew.

    late_bus.py SOCKET_PATH dbus-daemon ARGS...
"""
import os
import socket
import sys


def main():
    path, command = sys.argv[1], sys.argv[2:]
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(8)
    first, _ = listener.accept()
    first.close()
    listener.close()
    os.unlink(path)
    os.execvp(command[0], command)


if __name__ == "__main__":
    main()
