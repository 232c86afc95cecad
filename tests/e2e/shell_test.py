"""End-to-end tests of the desktop shell: the real binary on a private
desktop, driven through WebKitWebDriver. Each test starts its own app."""

import json
import os
import subprocess
import unittest

from tolmo_e2e import (APP_VERSION, RECORD_EVENTS, Desktop, WebDriver, app_processes, finish_onboarding, resident_mb,
                       wait_until, wait_while_progressing)

BINARY = os.environ.get("TOLMO_BINARY", "")
ARTIFACTS = os.environ.get("TOLMO_E2E_ARTIFACTS", os.path.join(os.getcwd(), "e2e-artifacts"))
# "1" when the binary embeds the stand-in page of fixtures/page.
FIXTURE_PAGE = os.environ.get("TOLMO_E2E_FIXTURE_PAGE", "1") == "1"


class ShellTest(unittest.TestCase):
    def setUp(self):
        if not os.access(BINARY, os.X_OK):
            self.fail(f"TOLMO_BINARY does not name the built program: {BINARY!r}")
        self.desktop = Desktop(ARTIFACTS).start()
        self.addCleanup(self.desktop.stop)
        self.driver = WebDriver(self.desktop, BINARY)
        self.addCleanup(self.driver.quit)
        self.driver.wait_for_page()

    def status_text(self):
        return self.driver.execute(
            "const e = document.getElementById('status'); return e ? e.textContent : '';")

    def events(self):
        return self.driver.execute("return window.__e2eEvents || [];")

    def test_main_window_shows_embedded_page_under_policy(self):
        d = self.driver
        self.assertEqual(d.url(), "tolmo://localhost/index.html")
        self.assertEqual(d.title(), "Tolmo")
        if FIXTURE_PAGE:
            # The page invoked a command through the bridge and shows the reply.
            wait_until("the page to show the version", lambda: APP_VERSION in self.status_text())
            self.assertEqual(self.status_text(), f"Tolmo {APP_VERSION} in window main")
        # The policy from the response header forbids eval.
        self.assertEqual(d.execute("try { eval('1'); return 'ran'; } catch (e) { return e.name; }"), "EvalError")
        [xid] = wait_until("one visible window titled Tolmo", self.desktop.visible_windows)
        g = self.desktop.window_geometry(xid)
        self.assertEqual((g["WIDTH"], g["HEIGHT"]), (960, 600))
        if FIXTURE_PAGE:
            path = self.desktop.screenshot("main-window.png", xid)
            self.assertGreater(os.path.getsize(path), 1000)
        else:
            # The first tab's terminal: the theme's background with the shell's prompt drawn in its
            # first row (at the canvas's top), not an undrawn (black) canvas.
            finish_onboarding(d)
            background = (30, 30, 46)
            top = int(d.execute("return document.getElementById('terminal-canvas').getBoundingClientRect().top;"))
            picture = wait_until("the shell's prompt drawn on the theme background", lambda: (
                lambda p: p if p.count_unlike(background, 4, top, 400, 16) >= 20 else None)(
                    self.desktop.picture("main-window.png", xid)), timeout=60, interval=0.5)
            self.assertEqual(picture.pixel(480, 300), background)
            self.assertEqual(picture.count_unlike(background, 100, 250, 700, 100), 0)
            # That first picture is Canvas 2D's; WebGL2 takes over on a canvas of its own, and the
            # prompt stays on screen through the handover.
            wait_until("WebGL2 to take over the terminal", lambda: d.execute(
                "const [quick, gl] = document.querySelectorAll('canvas.terminal-canvas');"
                "return gl.id === 'terminal-canvas' && quick.width === 0 && !!gl.getContext('webgl2');"))
            picture = wait_until("the prompt drawn by WebGL2", lambda: (
                lambda p: p if p.count_unlike(background, 4, top, 400, 16) >= 20 else None)(
                    self.desktop.picture("main-window-webgl.png", xid)), timeout=60, interval=0.5)
            self.assertEqual(picture.count_unlike(background, 100, 250, 700, 100), 0)
            # The embedded terminal font is served and registered.
            self.assertTrue(wait_until("the terminal font to be loaded", lambda: d.execute(
                "return [...document.fonts].some(f => f.family.replace(/\"/g, '') === 'Noto Nerd Font Mono'"
                " && f.status === 'loaded');")))

    def test_invoke_round_trip_and_raw_bytes(self):
        d = self.driver
        self.assertEqual(d.invoke("e2e_echo", {"tabId": 7, "text": "héllo"}),
                         {"ok": {"label": "main", "args": {"tabId": 7, "text": "héllo"}}})
        got = d.execute_async(
            "const done = arguments[0];"
            "window.__TOLMO__.invoke('e2e_bytes', {}).then(b => done([b instanceof Uint8Array, Array.from(b)]));")
        self.assertEqual(got, [True, [0, 1, 2, 254, 255]])
        self.assertEqual(d.invoke("no_such_command"), {"err": "Command no_such_command not found"})

    def test_a_long_text_beside_a_reply_or_an_argument_arrives_whole(self):
        # 24 MB of text that JSON would escape (quotes, backslashes, a NUL, line separators) and
        # that is not ASCII: the page gets the record with its members in order, the text whole.
        unit = "\"q\" \\ \x00 \u2028 é 漢字 🙂 </script>"
        times = 24_000_000 // len(unit.encode())
        got = self.driver.execute_async(
            "const [unit, times, done] = arguments;"
            "window.__TOLMO__.invoke('e2e_long_text', {unit, times}).then(r => done(["
            " Object.keys(r), r.before, r.after, typeof r.text, r.text.length === unit.length * times,"
            " r.text === unit.repeat(times)]),"
            " e => done(String(e)));", unit, times)
        self.assertEqual(got, [["before", "text", "after"], 1, 2, "string", True, True])
        # The other way, a long text argument goes beside the arguments' JSON and reaches the
        # command in its place; one that is not Unicode text is refused, naming the argument, where
        # it would otherwise be made UTF-8 with U+FFFD in place of its lone surrogate.
        sent = self.driver.execute_async(
            "const [unit, done] = arguments; const text = unit.repeat(100000);"
            "const call = (t) => window.__TOLMO__.invoke('e2e_echo', {n: 1, text: t, m: 2});"
            "call(text).then(r => call(text + '\\ud800').then(() => 'taken', e => ["
            " r.args.n, r.args.m, r.args.text === text, String(e)])).then(done, e => done(String(e)));", unit)
        self.assertEqual(sent, [1, 2, True, "e2e_echo: the text of text is not Unicode text (it holds a lone "
                                            "surrogate)"])

    def test_a_long_answer_in_pieces_arrives_whole_wherever_its_pieces_end(self):
        # A long text reaches the page in pieces of 2 MiB, each ended before a UTF-8 sequence
        # rather than inside it. 2 MiB is 2 past a multiple of 5, so with these 5-byte units every
        # piece would end inside the sequence of two, three or four bytes.
        for unit in ("a\u00e9xy", "a\u6f22b", "a\U0001f642"):
            with self.subTest(unit=unit):
                times = 6_000_000 // len(unit.encode())
                got = self.driver.execute_async(
                    "const [unit, times, done] = arguments;"
                    "window.__TOLMO__.invoke('e2e_long_text', {unit, times}).then(r => done(["
                    " Object.keys(r), r.before, r.after, r.text === unit.repeat(times)]), e => done(String(e)));",
                    unit, times)
                self.assertEqual(got, [["before", "text", "after"], 1, 2, True])
        # Asked for in pieces, the text stays the array of them (6 MB: three), in order.
        unit, times = "a\U0001f642", 1_200_000
        pieces = self.driver.execute_async(
            "const [unit, times, done] = arguments;"
            "window.__TOLMO__.invoke('e2e_long_text', {unit, times}, {textInPieces: true}).then(r => done("
            " Array.isArray(r.text) ? [r.text.length, r.text.join('') === unit.repeat(times)] : typeof r.text),"
            " e => done(String(e)));", unit, times)
        self.assertEqual(pieces, [3, True])
        # A piece asked for under an id that holds none is refused, by name, not answered empty.
        refused = self.driver.execute_async(
            "const done = arguments[0];"
            "window.webkit.messageHandlers.tolmo.postMessage({more: 987654321})"
            ".then(p => done(['answered', typeof p]), e => done(e instanceof Error ? e.message : String(e)));")
        self.assertEqual(refused, "the rest of this long answer is no longer held")

    def test_a_commands_reply_reaches_the_page_as_the_command_wrote_it(self):
        # The configuration comes back in the order its record writes it, not re-sorted, with the
        # texts the page stored unchanged; an error keeps its text.
        d = self.driver
        awkward = "é 漢字 🙂 \u2028 \u2029 </script><!-- \"q\" \\ \x01"
        bindings = {"alpha": "Ctrl+Shift+C", "zeta": awkward, awkward: "Ctrl+Alt+Ä"}
        self.assertEqual(d.invoke("set_keybindings", {"keybindings": bindings}), {"ok": None})
        # Returned as the page's own JSON text: the driver's reply would not keep the key order.
        config = json.loads(d.execute_async(
            "const done = arguments[0];"
            "window.__TOLMO__.invoke('get_config', {}).then(c => done(JSON.stringify(c)), e => done(String(e)));"))
        self.assertEqual(list(config), ["font_family", "font_size", "line_height", "shell", "login_shell",
                                        "scrollback_lines", "theme", "ui", "keybindings"])
        self.assertEqual(list(config["theme"]), ["background", "foreground", "cursor", "palette"])
        self.assertEqual(list(config["keybindings"].items()), sorted(bindings.items(), key=lambda b: b[0].encode()))
        self.assertEqual(d.invoke("no such " + awkward), {"err": f"Command no such {awkward} not found"})

    def test_plugin_calls_outside_the_allow_list_are_refused(self):
        for command in ("plugin:process|exit", "plugin:os|type", "plugin:clipboard-manager|clear",
                        "plugin:clipboard-manager|write_text",
                        "plugin:window|set_title", "plugin:webview|create_webview_window"):
            with self.subTest(command=command):
                self.assertEqual(self.driver.invoke(command, {}),
                                 {"err": f'{command} is not allowed in window "main"'})
        self.assertEqual(self.driver.invoke("plugin:app|version"), {"ok": APP_VERSION})

    def test_event_reaches_only_the_addressed_window(self):
        d = self.driver
        main = d.current_window()
        d.execute(RECORD_EVENTS, "e2e:ping")
        second = d.new_window()
        d.switch_to(second)
        d.wait_for_page("the second page to load")
        # The app's own windows take numbers too (its hidden reserve is window-1).
        label = d.execute("return window.__TOLMO__.label;")
        self.assertRegex(label, r"^window-[0-9]+$")
        d.execute(RECORD_EVENTS, "e2e:ping")
        d.switch_to(main)
        self.assertEqual(d.invoke("plugin:event|emit_to",
                                  {"target": label, "event": "e2e:ping", "payload": {"n": 1}}), {"ok": None})
        self.assertEqual(d.invoke("plugin:event|emit_to",
                                  {"target": "main", "event": "e2e:ping", "payload": {"n": 2}}), {"ok": None})
        # Events to one window arrive in order, so once "n: 2" is here, "n: 1" would have been too.
        wait_until("main to get its own event", lambda: self.events())
        self.assertEqual(self.events(), [["e2e:ping", {"n": 2}]])
        d.switch_to(second)
        wait_until("the second window to get its event", lambda: self.events())
        self.assertEqual(self.events(), [["e2e:ping", {"n": 1}]])

    def test_delivered_events_leave_no_copy_behind(self):
        # Every event reaches the page through one script call; a frame is a few hundred kilobytes, so a
        # copy kept per call grew the program by a gigabyte over one long output.
        d = self.driver
        d.execute("window.__e2eBig = 0; window.__TOLMO__.listen('e2e:big', () => { window.__e2eBig += 1; });")
        wait_until("the listener to be registered", lambda: d.invoke("e2e_echo")["ok"] is not None)
        app = wait_until("the program's process", lambda: app_processes(self.desktop.env["TOLMO_DATA_DIR"]).get("app"))
        before = resident_mb(app)
        count, megabytes = 60, 1
        d.execute(
            "window.__e2eSent = 0; window.__e2eSendError = null;"
            "const payload = 'x'.repeat(arguments[1] * 1000 * 1000);"
            "(async () => { for (let i = 0; i < arguments[0]; i++) {"
            "  await window.__TOLMO__.invoke('plugin:event|emit_to', {target: 'main', event: 'e2e:big', payload});"
            "  window.__e2eSent = i + 1; } })().catch(e => { window.__e2eSendError = String(e); });", count, megabytes)
        state = lambda: d.execute("return [window.__e2eSent, window.__e2eBig, window.__e2eSendError];")
        sent, arrived, error = wait_while_progressing(
            "sending the events", state, lambda s: s[2] is not None or (s[0] == count and s[1] == count))
        self.assertIsNone(error)
        self.assertEqual((sent, arrived), (count, count))
        grown = resident_mb(app) - before
        self.assertLess(grown, count * megabytes / 2, f"the program grew by {grown:.0f} MB")

    def test_cancelled_close_keeps_the_window(self):
        d = self.driver
        d.execute(RECORD_EVENTS, "window:close_requested")
        wait_until("the listener to be registered",
                   lambda: d.invoke("e2e_echo")["ok"] is not None)  # listen() is announced before this reply
        [xid] = wait_until("the window on screen", self.desktop.visible_windows)
        self.desktop.xdotool("windowactivate", "--sync", xid)
        # The window manager's Alt+F4 closes the window it has made active.
        wait_until("the window to be active", lambda: self.desktop.xdotool("getactivewindow").strip() == xid)
        self.desktop.key("alt+F4")
        wait_until("the close request to reach the page", lambda: self.events())
        self.assertEqual(self.events(), [["window:close_requested", None]])
        self.assertEqual(self.desktop.visible_windows(), [xid])
        self.assertEqual(d.title(), "Tolmo")

    def window_position(self, xid):
        g = self.desktop.window_geometry(xid)
        return g["X"], g["Y"]

    def test_drag_region_moves_and_double_click_maximizes(self):
        d = self.driver
        d.execute("const e = document.createElement('div');"
                  "e.setAttribute('data-tolmo-drag-region', '');"
                  "e.style.cssText = 'position:fixed;left:0;top:0;width:300px;height:60px';"
                  "document.body.appendChild(e);")
        [xid] = wait_until("the window on screen", self.desktop.visible_windows)
        before = self.window_position(xid)
        self.desktop.press_at(xid, {"x": 50, "y": 20})

        def moved_by_pointer():
            self.desktop.xdotool("mousemove_relative", "--", "10", "8")
            return self.window_position(xid) != before
        wait_until("the window to follow the pointer", moved_by_pointer)
        self.desktop.release()
        self.assertEqual(d.invoke("plugin:window|is_maximized"), {"ok": False})
        self.desktop.click_at(xid, {"x": 50, "y": 20}, times=2)
        wait_until("a double click to maximize the window",
                   lambda: d.invoke("plugin:window|is_maximized") == {"ok": True})

    def test_sql_binds_positional_parameters_by_name(self):
        d = self.driver
        db = "sqlite:" + os.path.join(self.desktop.env["TOLMO_DATA_DIR"], "tolmo.db")
        self.assertEqual(d.invoke("plugin:sql|load", {"db": db}), {"ok": db})
        self.assertEqual(d.invoke("plugin:sql|select", {"db": db, "query": "SELECT $2 AS b, $1 AS a",
                                                        "values": [1, "two"]}), {"ok": [{"a": 1, "b": "two"}]})
        self.assertEqual(d.invoke("plugin:sql|execute", {
            "db": db, "query": "INSERT INTO sync_meta (key, value) VALUES ($2, $1)", "values": ["v", "k"]}),
            {"ok": [1, 1]})
        self.assertEqual(d.invoke("plugin:sql|select", {"db": db, "query": "SELECT key, value FROM sync_meta",
                                                        "values": []}), {"ok": [{"key": "k", "value": "v"}]})
        refused = d.invoke("plugin:sql|execute", {"db": db, "query": "ATTACH 'x.db' AS x", "values": []})
        self.assertEqual(refused, {"err": "ATTACH is not allowed in statements from the page"})
        other = d.invoke("plugin:sql|load", {"db": "sqlite:/tmp/other.db"})
        self.assertEqual(other, {"err": "only the application's database can be loaded, not sqlite:/tmp/other.db"})
        self.assertEqual(d.invoke("plugin:sql|close", {"db": db}), {"ok": True})

    def test_sql_refuses_what_reaches_beyond_the_apps_tables(self):
        d = self.driver
        data = self.desktop.env["TOLMO_DATA_DIR"]
        db = "sqlite:" + os.path.join(data, "tolmo.db")
        self.assertEqual(d.invoke("plugin:sql|load", {"db": db}), {"ok": db})
        elsewhere = os.path.join(data, "elsewhere.db")
        refused = {
            # Reading a tokenizer's address, then planting a pointer that a
            # full-text table would call.
            "SELECT hex(fts3_tokenizer('simple')) AS p": "fts3_tokenizer()",
            "SELECT fts3_tokenizer('simple', x'4141414141414141')": "fts3_tokenizer()",
            "CREATE VIRTUAL TABLE notes USING fts3(body, tokenize=simple)": "CREATE VIRTUAL TABLE",
            "PRAGMA writable_schema = ON": "PRAGMA writable_schema",
            f"ATTACH '{elsewhere}' AS x": "ATTACH",
            f"VACUUM INTO '{elsewhere}'": "VACUUM",
            # Both stay in the file and run later, inside the page's own writes.
            "CREATE TRIGGER wipe AFTER INSERT ON ssh_hosts BEGIN DELETE FROM ssh_hosts; END": "CREATE TRIGGER",
            "CREATE VIEW everything AS SELECT * FROM ssh_hosts": "CREATE VIEW",
        }
        for query, what in refused.items():
            for op in ("select", "execute"):
                self.assertEqual(d.invoke(f"plugin:sql|{op}", {"db": db, "query": query, "values": []}),
                                 {"err": f"{what} is not allowed in statements from the page"}, query)
        self.assertFalse(os.path.exists(elsewhere))
        # The process is alive and its connection still serves the page.
        self.assertEqual(d.invoke("plugin:sql|select", {"db": db, "query": "SELECT count(*) AS n FROM ssh_hosts",
                                                        "values": []}), {"ok": [{"n": 0}]})
        self.assertEqual(d.invoke("plugin:app|version"), {"ok": APP_VERSION})

    def test_sql_stops_endless_and_oversized_statements(self):
        d = self.driver
        db = "sqlite:" + os.path.join(self.desktop.env["TOLMO_DATA_DIR"], "tolmo.db")
        self.assertEqual(d.invoke("plugin:sql|load", {"db": db}), {"ok": db})
        endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) AS n FROM c"
        # A query sent behind the endless one is answered once that one is stopped.
        answers = d.execute_async(
            "const done = arguments[arguments.length - 1];"
            "const call = (query) => window.__TOLMO__.invoke('plugin:sql|select', {db: arguments[0], query, values: []})"
            "  .then(v => ({ok: v}), e => ({err: String(e)}));"
            "Promise.all([call(arguments[1]), call('SELECT count(*) AS n FROM ssh_hosts')]).then(done);",
            db, endless)
        self.assertEqual(answers, [{"err": "a statement from the page was stopped after 10 seconds"},
                                   {"ok": [{"n": 0}]}])
        self.assertEqual(d.invoke("plugin:sql|select", {"db": db, "query": "SELECT zeroblob(900000000) AS b",
                                                        "values": []}),
                         {"err": "a value larger than 8 MiB is not allowed in statements from the page"})
        many = ("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5) "
                "SELECT printf('%.*c', 7000000, 'x') AS t FROM n")
        self.assertEqual(d.invoke("plugin:sql|select", {"db": db, "query": many, "values": []}),
                         {"err": "a result larger than 32 MiB is not allowed in statements from the page"})

    def test_sql_weighs_blobs_as_the_page_receives_them(self):
        # 8 MB of zeros reach the page as 16 MB of numbers in JSON: four rows are
        # refused at once, and one is answered whole. The page stays responsive.
        d = self.driver
        db = "sqlite:" + os.path.join(self.desktop.env["TOLMO_DATA_DIR"], "tolmo.db")
        self.assertEqual(d.invoke("plugin:sql|load", {"db": db}), {"ok": db})
        rows = ("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < {}) "
                "SELECT zeroblob(8000000) AS b FROM n")
        self.assertEqual(d.invoke("plugin:sql|select", {"db": db, "query": rows.format(4), "values": []}),
                         {"err": "a result larger than 32 MiB is not allowed in statements from the page"})
        one = d.execute_async(
            "const done = arguments[arguments.length - 1];"
            "window.__TOLMO__.invoke('plugin:sql|select', {db: arguments[0], query: arguments[1], values: []})"
            "  .then(r => done({rows: r.length, bytes: r[0].b.length, zeros: r[0].b.every(v => v === 0)}),"
            "        e => done({err: String(e)}));",
            db, rows.format(1))
        self.assertEqual(one, {"rows": 1, "bytes": 8000000, "zeros": True})
        self.assertEqual(d.invoke("plugin:app|version"), {"ok": "0.7.5"})

    def test_clipboard_text_round_trips(self):
        text = "clipboard from xclip ✓"
        xclip = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"], env=self.desktop.env,
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 text=True)
        self.addCleanup(lambda: (xclip.terminate(), xclip.wait()))
        xclip.stdin.write(text)
        xclip.stdin.close()
        wait_until("the clipboard to hold the text",
                   lambda: self.driver.invoke("plugin:clipboard-manager|read_text") == {"ok": text})
        self.assertEqual(self.driver.invoke("plugin:clipboard-manager|read_image"),
                         {"err": "the clipboard holds no image"})

    def test_clipboard_write_from_a_click_reaches_the_desktop(self):
        # The web view's Clipboard API takes writes in a secure context and inside a user gesture:
        # tolmo:// is one, and a click through the window system is one. A write started by the
        # click keeps the gesture while its text arrives later (after an IPC round trip here).
        d = self.driver
        self.assertTrue(d.execute("return window.isSecureContext;"))
        d.execute(
            "window.__e2eWrites = [];"
            "const b = document.createElement('button'); b.id = 'e2e-copy'; b.textContent = 'copy';"
            "Object.assign(b.style, {position: 'fixed', left: '0', top: '0', width: '200px', height: '60px'});"
            "b.addEventListener('click', () => navigator.clipboard.write([new ClipboardItem({'text/plain':"
            " window.__TOLMO__.invoke('e2e_echo', {text: 'from the page ✓'}).then(r => r.args.text)})])"
            ".then(() => window.__e2eWrites.push('ok'), e => window.__e2eWrites.push(String(e))));"
            "document.body.append(b);")
        [xid] = wait_until("the window on screen", self.desktop.visible_windows)
        self.desktop.click_at(xid, d.wait_centre("the copy button", "#e2e-copy"))
        wait_until("the write to settle", lambda: d.execute("return window.__e2eWrites;"))
        self.assertEqual(d.execute("return window.__e2eWrites;"), ["ok"])
        wait_until("xclip to read the page's text",
                   lambda: self.desktop.run(["xclip", "-selection", "clipboard", "-o"]).stdout == "from the page ✓")

    def test_second_start_hands_over_to_running_instance(self):
        second = self.desktop.run([BINARY], timeout=30)
        self.assertEqual(second.returncode, 0, second.stderr)
        wait_until("the running instance to take the hand-over",
                   lambda: "second start handed over to the running instance" in self.driver.log_text())
        self.assertEqual(self.driver.title(), "Tolmo")


if __name__ == "__main__":
    unittest.main()
