"""The test servers' start on a free port that another suite may take first."""

import socket
import subprocess
import sys
import unittest

from tolmo_e2e import E2EError, listens, start_on_free_port


class StartOnFreePortTest(unittest.TestCase):
    def test_a_server_whose_port_is_taken_starts_on_another_instead_of_counting_the_holder(self):
        holders = []

        def start(port):
            if not holders:  # another suite takes the first port before our server binds it
                holder = socket.socket()
                holder.bind(("127.0.0.1", port))
                holder.listen()
                holders.append(holder)
                self.addCleanup(holder.close)
            return subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(port)],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        proc, port = start_on_free_port("the web server", start)
        self.addCleanup(proc.wait)
        self.addCleanup(proc.kill)
        taken = holders[0].getsockname()[1]
        self.assertNotEqual(port, taken)
        self.assertTrue(listens(proc.pid, port))
        self.assertFalse(listens(proc.pid, taken))

    def test_a_server_that_never_listens_is_stopped_with_the_wait(self):
        started = []

        def start(port):
            started.append(subprocess.Popen(["sleep", "60"]))
            return started[-1]

        with self.assertRaises(E2EError):
            start_on_free_port("a server that never listens", start, timeout=0.5)
        self.assertEqual(len(started), 1)
        self.assertIsNotNone(started[0].poll())


if __name__ == "__main__":
    unittest.main()
