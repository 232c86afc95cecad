"""The include check on the real backend and on small trees made for it."""
import os
import tempfile
import unittest

import room_order

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MAP = "# Rooms\n\n- `lib/` — basics.\n- `tab/` — tabs.\n  - `tab/pty/` — a part of tab.\n- `app/` — the top.\n"


def make_tree(files):
    """A src folder holding `files` ({relative path: text}), removed with the test."""
    folder = tempfile.TemporaryDirectory()
    for path, text in files.items():
        full = os.path.join(folder.name, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)
    return folder


class RoomOrderTest(unittest.TestCase):
    def test_the_backend_includes_point_down(self):
        src = os.path.join(ROOT, "src")
        with open(os.path.join(src, "README.md"), encoding="utf-8") as text:
            self.assertEqual(room_order.violations(src, text.read()), [])

    def test_the_map_lists_rooms_lowest_first_without_their_parts(self):
        self.assertEqual(room_order.room_order(MAP), ["lib", "tab", "app"])

    def test_each_include_is_judged_by_the_rank_of_its_room(self):
        cases = [
            # (what the file includes, where the file is, the expected finding or None)
            ('#include "lib/result.h"', "tab/thread.cpp", None),
            ('#include "tab/pty/pty.h"', "tab/thread.cpp", None),
            ('#include "tab/pty/pty.h"', "app/run.cpp", None),
            ('#include "tab/pty/pty.h"', "lib/result.h", "src/lib/result.h:2: lib/ includes tab/pty/pty.h, from a room above it"),
            ('  #  include "app/run.h"', "tab/pty/pty.h", "src/tab/pty/pty.h:2: tab/ includes app/run.h, from a room above it"),
            ('#include "app/run.h"', "lib/tests/result_test.cpp", None),
            ('#include "app/missing.h"', "lib/result.h", None),
            ('#include <app/run.h>', "lib/result.h", None),
        ]
        for include, where, expected in cases:
            with self.subTest(include=include, where=where):
                files = {"lib/result.h": "#pragma once\n", "tab/pty/pty.h": "#pragma once\n",
                         "tab/thread.cpp": "\n", "app/run.h": "#pragma once\n", "app/run.cpp": "\n"}
                files[where] = "// a file\n" + include + "\n"
                with make_tree(files) as src:
                    self.assertEqual(room_order.violations(src, MAP), [expected] if expected else [])

    def test_a_room_missing_from_the_map_is_named(self):
        with make_tree({"lib/result.h": "\n", "extra/thing.h": '#include "lib/result.h"\n'}) as src:
            self.assertEqual(room_order.violations(src, MAP), ["src/extra/ is not listed in the map"])


if __name__ == "__main__":
    unittest.main()
