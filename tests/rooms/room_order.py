#!/usr/bin/env python3
"""Checks that the backend's includes point down.

src/README.md lists the backend's rooms lowest first. A source of a room may
include its own room and the rooms listed before it, never one listed after
it: then no two rooms can include each other, however many steps apart.
Each room's tests/ folders are left out, since a test may drive its room
through the rooms above it.

    room_order.py <src dir> <map file>

Prints one line per include that points up (or per room missing from the
map) and exits with 1 when there is any.
"""
import os
import re
import sys

ROOM_ENTRY = re.compile(r"^- `([A-Za-z0-9_]+)/`")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")


def room_order(map_text):
    """The rooms named by the map's top-level entries, lowest first."""
    rooms = []
    for line in map_text.splitlines():
        match = ROOM_ENTRY.match(line)
        if match and match.group(1) not in rooms:
            rooms.append(match.group(1))
    return rooms


def room_sources(src_dir, room):
    """The paths, relative to src_dir, of the room's sources outside tests/."""
    for folder, subfolders, files in os.walk(os.path.join(src_dir, room)):
        subfolders[:] = sorted(name for name in subfolders if name != "tests")
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), src_dir)


def included_rooms(src_dir, source):
    """(line number, included path, its room) for each include of another room's file."""
    own_room = source.split(os.sep)[0]
    with open(os.path.join(src_dir, source), encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, start=1):
            match = INCLUDE.match(line)
            if not match:
                continue
            path = match.group(1)
            room = path.split("/")[0]
            if room != own_room and "/" in path and os.path.isfile(os.path.join(src_dir, path)):
                yield number, path, room


def violations(src_dir, map_text):
    """Every include that points up, and every room the map does not list."""
    order = room_order(map_text)
    rank = {room: index for index, room in enumerate(order)}
    rooms = sorted(name for name in os.listdir(src_dir) if os.path.isdir(os.path.join(src_dir, name)))
    found = [f"src/{room}/ is not listed in the map" for room in rooms if room not in rank]
    for room in rooms:
        if room not in rank:
            continue
        for source in room_sources(src_dir, room):
            for number, path, target in included_rooms(src_dir, source):
                if target not in rank:
                    continue
                if rank[target] > rank[room]:
                    found.append(f"src/{source}:{number}: {room}/ includes {path}, from a room above it")
    return found


def main(argv):
    if len(argv) != 3:
        print("usage: room_order.py <src dir> <map file>", file=sys.stderr)
        return 2
    with open(argv[2], encoding="utf-8") as text:
        found = violations(argv[1], text.read())
    for line in found:
        print(line)
    print(f"{len(found)} include(s) pointing up")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
