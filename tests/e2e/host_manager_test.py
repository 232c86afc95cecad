"""End-to-end tests of the host manager on the Home tab in the real window:
hosts with forwards and nested groups, key import, hidden groups behind a
PIN, and two windows editing and deleting the same host. What the page
writes is read back from the database with sqlite3."""

import os
import pwd
import sqlite3
import subprocess
import tempfile
import unittest

import app_test
from ssh_tab_test import Sshd
from tolmo_e2e import Desktop, WebDriver, finish_onboarding, wait_until, wait_while_progressing

BINARY = os.environ.get("TOLMO_BINARY", "")
ARTIFACTS = os.environ.get("TOLMO_E2E_ARTIFACTS", os.path.join(os.getcwd(), "e2e-artifacts"))

SHOWN_TEXT = "return document.body.innerText;"
CARD_LABELS = "return [...document.querySelectorAll('.host-card .host-label-text')].map(e => e.textContent.trim());"
GROUP_LABELS = "return [...document.querySelectorAll('.host-sidebar .group-label')].map(e => e.textContent.trim());"
END, BACKSPACE, ENTER = "\ue010", "\ue003", "\ue007"


class HostManagerTest(unittest.TestCase):
    switch_to_label = app_test.AppTest.switch_to_label
    handles_with_label = app_test.AppTest.handles_with_label

    def setUp(self):
        if not os.access(BINARY, os.X_OK):
            self.fail(f"TOLMO_BINARY does not name the built program: {BINARY!r}")
        self.desktop = Desktop(ARTIFACTS).start()
        self.addCleanup(self.desktop.stop)
        self.data_dir = self.desktop.env["TOLMO_DATA_DIR"]
        with open(os.path.join(self.data_dir, "config.toml"), "w") as f:
            f.write('[ui]\nstartup_view = "home"\n')
        self.driver = WebDriver(self.desktop, BINARY)
        self.addCleanup(self.driver.quit)
        self.switch_to_label("main")
        wait_until("the host list", lambda: self.driver.execute(
            "const s = document.querySelector('.host-list-screen'); return !!s && s.offsetParent !== null;"))
        finish_onboarding(self.driver)

    # Reading.

    def db(self, query, params=()):
        with sqlite3.connect(os.path.join(self.data_dir, "tolmo.db")) as conn:
            return conn.execute(query, params).fetchall()

    def shown(self, text):
        return text in self.driver.execute(SHOWN_TEXT)

    def wait_shown(self, text):
        wait_until(f"{text!r} on screen", lambda: self.shown(text))

    def cards(self):
        return self.driver.execute(CARD_LABELS)

    # Acting.

    def type_into(self, css, text):
        """Replaces a field's text by typing, as the keyboard would."""
        wait_until(f"{css} to type into", lambda: self.driver.execute(
            "return !!document.querySelector(arguments[0]);", css))
        self.driver.click(css)
        self.driver.send_keys(css, END + BACKSPACE * 60 + text)

    def choose(self, field, option):
        self.driver.dom_click(f'.host-edit [data-field="{field}"] .dropdown-button')
        self.driver.dom_click(".dropdown-option", option)

    def host_action(self, host_id, item):
        self.driver.dom_click(f'.host-card[data-host-id="{host_id}"] .am-trigger[title="Host actions"]')
        self.driver.dom_click(f'.host-card[data-host-id="{host_id}"] .menu-item', item)

    def group_action(self, group_id, action):
        self.driver.dom_click(f'.host-sidebar [data-group-id="{group_id}"] [aria-label="{action}"]')

    def new_group(self, name, parent_id=None):
        if parent_id is None:
            self.driver.dom_click('.host-sidebar [aria-label="Add group"]')
        else:
            self.group_action(parent_id, "Add subgroup")
        self.type_into('[data-dialog="group"] input', name)
        self.driver.dom_click('[data-dialog="group"] button', "Create")
        wait_until(f"group {name}", lambda: self.db("SELECT id FROM ssh_groups WHERE label = ?", (name,)))
        return self.db("SELECT id FROM ssh_groups WHERE label = ?", (name,))[0][0]

    def save_editor(self):
        self.driver.dom_click(".host-edit button", "Save host")
        wait_until("the host list again", lambda: self.driver.execute(
            "return !document.querySelector('.host-edit');"))

    def add_host(self, label, hostname):
        self.driver.dom_click(".host-list-screen button", "Add host")
        self.type_into('.host-edit [data-field="label"] input', label)
        self.type_into('.host-edit [data-field="hostname"] input', hostname)
        self.type_into('.host-edit [data-field="username"] input', "ann")
        self.save_editor()
        return self.db("SELECT id FROM ssh_hosts WHERE label = ?", (label,))[0][0]

    def add_forward(self, bind_port, target_host=None, target_port=None, kind=None):
        self.driver.dom_click(".host-edit .add-forward")
        card = ".host-edit [data-forward]:last-of-type"
        if kind:
            self.driver.dom_click(f"{card} .forward-kind", kind)
        self.type_into(f'{card} [aria-label="bind port"]', bind_port)
        if target_host is not None:
            self.type_into(f'{card} [aria-label="target host"]', target_host)
            self.type_into(f'{card} [aria-label="target port"]', target_port)

    def restart(self):
        """Starts the program again on the same data, as a user opening it the next day."""
        self.driver.quit()
        self.driver = WebDriver(self.desktop, BINARY)
        self.addCleanup(self.driver.quit)
        wait_until("the main window", lambda: self.handles_with_label("main"))
        self.switch_to_label("main")
        wait_until("the host list", lambda: self.driver.execute(
            "const s = document.querySelector('.host-list-screen'); return !!s && s.offsetParent !== null;"))

    def seed_hosts(self, count, per_group):
        """`count` hosts in groups of `per_group`, inserted out of label order; answers the labels in list order."""
        now = "2026-01-01T00:00:00.000Z"
        with sqlite3.connect(os.path.join(self.data_dir, "tolmo.db")) as conn:
            conn.executemany(
                "INSERT INTO ssh_groups (label, parent_id, open, hidden, sync_id, created_at, updated_at) "
                "VALUES (?, NULL, 0, 0, ?, ?, ?)",
                [(f"rack {g}", f"g-{g}", now, now) for g in range(count // per_group)])
            first_group = conn.execute("SELECT min(id) FROM ssh_groups").fetchone()[0]
            order = sorted(range(count), key=lambda i: (i * 7919) % count)
            conn.executemany(
                "INSERT INTO ssh_hosts (label, hostname, port, username, auth_method, group_id, sync_id, "
                "created_at, updated_at) VALUES (?, ?, 22, 'ops', 'agent', ?, ?, ?, ?)",
                [(f"{'Web' if i % 3 else 'web'} {i}", f"web{i}.example.test", first_group + i // per_group,
                  f"h-{i}", now, now) for i in order])
            return [label for (label,) in conn.execute(
                "SELECT label FROM ssh_hosts ORDER BY label COLLATE NOCASE, id")]

    def cards_in_view(self):
        """The drawn cards that lie inside the scrolled viewport: [position in the list, label]."""
        return self.driver.execute(
            "const box = document.querySelector('.host-scroll').getBoundingClientRect();"
            "return [...document.querySelectorAll('.host-card')].filter(c => {"
            "  const r = c.getBoundingClientRect(); return r.top >= box.top && r.bottom <= box.bottom; })"
            ".map(c => [Number(c.getAttribute('aria-posinset')), c.querySelector('.host-label-text').textContent.trim()]);")

    def scroll_list_to(self, fraction):
        self.driver.execute(
            "const s = document.querySelector('.host-scroll'); s.scrollTop = (s.scrollHeight - s.clientHeight) * arguments[0];",
            fraction)

    # The cases.

    def test_twenty_thousand_hosts_are_listed_and_each_is_reached_by_scroll_and_by_the_palette(self):
        count = 20_000
        labels = self.seed_hosts(count, per_group=50)
        self.restart()
        wait_while_progressing(
            "every host listed",
            lambda: self.driver.execute("const c = document.querySelector('.host-card');"
                                        "return c ? Number(c.getAttribute('aria-setsize')) : 0;"),
            lambda listed: listed == count)
        first = wait_until("the first cards in view", self.cards_in_view)
        self.assertEqual(first[0], [1, labels[0]])
        # Only a window of cards is laid out, not the whole list.
        self.assertLess(self.driver.execute("return document.querySelectorAll('.host-card').length;"), 200)
        # Wherever the list is scrolled, the cards in view are the hosts at that place, in order.
        for fraction in (0.5, 1.0, 0.25):
            self.scroll_list_to(fraction)

            def settled():
                shown = self.cards_in_view()
                if not shown or shown != self.cards_in_view():
                    return None
                return shown
            shown = wait_until(f"the cards at {fraction:.0%} of the list", settled)
            self.assertEqual([label for _, label in shown], [labels[at - 1] for at, _ in shown])
            self.assertEqual([at for at, _ in shown], list(range(shown[0][0], shown[0][0] + len(shown))))
            expected_top = round(fraction * (count - len(shown))) + 1
            self.assertLessEqual(abs(shown[0][0] - expected_top), len(shown))
            if fraction == 1.0:
                self.assertEqual(shown[-1], [count, labels[-1]])
        # The palette searches every host, the last of the list too.
        self.desktop.key("ctrl+shift+k")
        wait_until("the palette's input", lambda: self.driver.execute(
            "return document.activeElement && document.activeElement.classList.contains('palette-input');"))
        selected = ("const t = document.querySelector('.palette-row.selected .palette-title');"
                    "return t ? t.textContent : null;")
        self.desktop.type_text("connect to ssh")
        wait_until("the SSH level selected", lambda: (self.driver.execute(selected) or "").lower().startswith(
            "connect to ssh"))
        self.desktop.key("Return")
        # The level of every host, in list order, before the query is typed into it.
        wait_until("the hosts' level", lambda: self.driver.execute(selected) == labels[0])
        self.desktop.type_text(labels[-1])
        self.assertEqual(wait_until(f"the host {labels[-1]!r} selected", lambda: (
            lambda t: t if t and t.lower().startswith(labels[-1].lower()) else None)(self.driver.execute(selected))),
            labels[-1])


    def test_hosts_with_forwards_edit_duplicate_delete_and_nested_groups(self):
        self.driver.dom_click(".host-list-screen button", "Add host")
        self.type_into('.host-edit [data-field="label"] input', "web")
        self.type_into('.host-edit [data-field="hostname"] input', "web.example")
        self.type_into('.host-edit [data-field="username"] input', "ann")
        self.type_into('.host-edit [data-field="port"] input', "2222")
        self.add_forward("8080", "db.internal", "5432")
        self.add_forward("1080", kind="Dynamic -D")
        self.wait_shown("2 active")
        self.save_editor()
        wait_until("the card", lambda: self.cards() == ["web"])
        [(host_id, port, sync_id)] = self.db("SELECT id, port, sync_id FROM ssh_hosts")
        self.assertEqual(port, 2222)
        self.assertEqual(len(sync_id), 36)
        self.assertEqual(self.db("SELECT kind, bind_host, bind_port, target_host, target_port, enabled "
                                 "FROM ssh_port_forwards WHERE host_id = ? ORDER BY id", (host_id,)), [
            ("local", "127.0.0.1", 8080, "db.internal", 5432, 1),
            ("dynamic", "127.0.0.1", 1080, None, None, 1)])

        # Edit: a new label, one forward removed, the mode "SFTP only".
        self.host_action(host_id, "Edit")
        self.type_into('.host-edit [data-field="label"] input', "web-prod")
        self.driver.dom_click(".host-edit [data-forward]:last-of-type [aria-label='Remove forward']")
        self.choose("connection_mode", "SFTP only")
        self.save_editor()
        wait_until("the renamed card", lambda: self.cards() == ["web-prod"])
        self.assertEqual(self.db("SELECT label, disable_ssh, disable_sftp FROM ssh_hosts"), [("web-prod", 1, 0)])
        self.assertEqual(self.db("SELECT kind FROM ssh_port_forwards"), [("local",)])

        self.host_action(host_id, "Duplicate")
        wait_until("the copy", lambda: self.cards() == ["web-prod", "web-prod (copy)"])
        [(copy_id,)] = self.db("SELECT id FROM ssh_hosts WHERE label = 'web-prod (copy)'")
        self.assertEqual(self.db("SELECT kind, bind_port FROM ssh_port_forwards WHERE host_id = ?", (copy_id,)),
                         [("local", 8080)])

        self.host_action(copy_id, "Delete")
        self.wait_shown("Delete “web-prod (copy)”? This removes the saved connection.")
        self.driver.dom_click(".modal-panel button", "Delete host")
        wait_until("the copy gone", lambda: self.cards() == ["web-prod"])
        self.assertEqual(self.db("SELECT id FROM ssh_port_forwards WHERE host_id = ?", (copy_id,)), [])
        self.assertEqual(self.db("SELECT kind FROM sync_tombstones"), [("host",)])

        # Nested groups: the host moves from the deepest group to another one.
        work = self.new_group("Work")
        db_group = self.new_group("Db", work)
        replica = self.new_group("Replica", db_group)
        home = self.new_group("Home")
        wait_until("the nested tree", lambda: self.driver.execute(GROUP_LABELS) == ["Home", "Work", "Db", "Replica"])
        self.host_action(host_id, "Edit")
        self.choose("group", "— — Replica")
        self.save_editor()
        self.assertEqual(self.db("SELECT group_id FROM ssh_hosts WHERE id = ?", (host_id,)), [(replica,)])
        self.driver.dom_click(f'.host-sidebar [data-group-id="{work}"]')
        wait_until("Work lists the host of its subgroup", lambda: self.cards() == ["web-prod"])
        self.host_action(host_id, "Edit")
        self.choose("group", "Home")
        self.save_editor()
        self.assertEqual(self.db("SELECT group_id FROM ssh_hosts WHERE id = ?", (host_id,)), [(home,)])
        wait_until("Work without hosts", lambda: self.shown('No hosts in "Work" yet.'))
        self.driver.dom_click(f'.host-sidebar [data-group-id="{home}"]')
        wait_until("Home lists it", lambda: self.cards() == ["web-prod"])

        # Deleting the middle group moves its subgroup up; a host in it moves up too.
        self.host_action(host_id, "Edit")
        self.choose("group", "— Db")
        self.save_editor()
        self.group_action(db_group, "Delete group")
        self.wait_shown('Delete "Db"? Its hosts and subgroups will move up one level — nothing is deleted with it.')
        self.driver.dom_click(".modal-panel button", "Delete group")
        wait_until("Db gone", lambda: self.db("SELECT id FROM ssh_groups WHERE id = ?", (db_group,)) == [])
        self.assertEqual(self.db("SELECT parent_id FROM ssh_groups WHERE id = ?", (replica,)), [(work,)])
        self.assertEqual(self.db("SELECT group_id FROM ssh_hosts WHERE id = ?", (host_id,)), [(work,)])
        self.assertEqual(self.db("SELECT kind FROM sync_tombstones ORDER BY kind"), [("group",), ("host",)])
        wait_until("the tree after the delete", lambda: self.driver.execute(GROUP_LABELS) == ["Home", "Work", "Replica"])

    def key_file(self, folder, name, text):
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def import_key(self, path):
        self.driver.dom_click(".host-list-screen button", "Manage keys")
        self.driver.dom_click(".key-list button", "Add key")
        # WebDriver hands the file to the editor's file input as a user's choice would.
        wait_until("the file input", lambda: self.driver.execute("return !!document.querySelector('.key-edit .file-input');"))
        self.driver.send_keys(".key-edit .file-input", path)
        wait_until("the file read in", lambda: self.driver.execute(
            "return document.querySelector('.key-edit [data-field=\"label\"] input').value !== '';"))

    def save_key(self):
        self.driver.dom_click(".key-edit button", "Save key")
        wait_until("the key list again", lambda: self.driver.execute("return !document.querySelector('.key-edit');"))

    def test_imported_key_files_are_named_and_typed_by_their_content(self):
        folder = tempfile.mkdtemp(dir=self.desktop.root)
        key = os.path.join(folder, "id_work")
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "ann@laptop", "-f", key], check=True)
        encrypted = os.path.join(folder, "id_locked")
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "pass phrase", "-f", encrypted], check=True)
        with open(key + ".pub") as f:
            public_text = f.read().strip()
        with open(key) as f:
            private_text = f.read()

        self.import_key(key)
        wait_until("the private key in the text area", lambda: self.driver.execute(
            "const t = document.querySelector('.key-edit [data-field=\"private_key\"] textarea');"
            "return t && t.value.includes('OPENSSH PRIVATE KEY');"))
        self.assertEqual(self.driver.execute(
            "return document.querySelector('.key-edit [data-field=\"label\"] input').value;"), "id_work")
        self.save_key()
        [(key_id, label, public_key)] = self.db("SELECT id, label, public_key FROM ssh_keys")
        self.assertEqual((label, public_key), ("id_work", None))
        self.assertEqual(self.driver.invoke("secret_get", {"key": f"key:{key_id}:private"})["ok"],
                         list(private_text.strip().encode()))

        # The public key file of the same key fills the public key field of a second key.
        self.driver.dom_click(".key-list button", "Add key")
        self.driver.send_keys(".key-edit .file-input", key + ".pub")
        wait_until("the public key field", lambda: self.driver.execute(
            "return document.querySelector('.key-edit [data-field=\"public_key\"] textarea').value;") == public_text)
        self.assertEqual(self.driver.execute(
            "return document.querySelector('.key-edit [data-field=\"private_key\"] textarea').value;"), "")
        self.assertEqual(self.driver.execute(
            "return document.querySelector('.key-edit [data-field=\"label\"] input').value;"), "id_work")
        self.type_into('.key-edit [data-field="label"] input', "work public")
        self.type_into('.key-edit [data-field="private_key"] textarea', "-----BEGIN garbage-----")
        self.driver.dom_click(".key-edit button", "Save key")
        self.assertFalse(self.shown("This key is password-protected"))
        wait_until("the second key", lambda: len(self.db("SELECT id FROM ssh_keys")) == 2)
        self.assertEqual(self.db("SELECT public_key FROM ssh_keys WHERE label = 'work public'"), [(public_text,)])

        # An encrypted key shows the note once typing pauses; an invalid one is refused by the inspection.
        self.driver.dom_click(".key-list button", "Add key")
        self.driver.send_keys(".key-edit .file-input", encrypted)
        self.wait_shown("This key is password-protected — set the passphrase above")
        self.assertEqual(self.driver.invoke("inspect_ssh_key", {"privateKey": "-----BEGIN garbage-----"})["ok"]["valid"],
                         False)
        self.type_into('.key-edit [data-field="private_key"] textarea', "not a key")
        wait_until("the note to go", lambda: not self.shown("This key is password-protected"))

    def unlock(self, pin):
        self.driver.dom_click(".lock-button")
        self.type_into('[data-dialog="unlock"] input', pin + ENTER)

    def test_hidden_groups_behind_a_pin_that_can_be_replaced(self):
        secret = self.new_group("Secret")
        inner = self.new_group("Inner", secret)
        self.add_host("plain", "plain.example")
        hidden_host = self.add_host("hidden", "hidden.example")
        self.host_action(hidden_host, "Edit")
        self.choose("group", "— Inner")
        self.save_editor()

        self.group_action(secret, "Hide group")
        self.wait_shown("Hide “Secret” and its subgroups?")
        self.driver.dom_click(".modal-panel button", "Hide group")
        self.wait_shown("Set a PIN")
        self.type_into('[data-dialog="set-pin"] input[placeholder="New PIN"]', "1234")
        self.type_into('[data-dialog="set-pin"] input[placeholder="Confirm PIN"]', "1234")
        self.driver.dom_click('[data-dialog="set-pin"] button', "Set PIN & hide")
        wait_until("the hidden host gone", lambda: self.cards() == ["plain"])
        self.assertEqual(self.db("SELECT hidden FROM ssh_groups WHERE id = ?", (secret,)), [(1,)])
        self.assertEqual(self.db("SELECT hidden FROM ssh_groups WHERE id = ?", (inner,)), [(0,)])
        self.assertEqual(self.driver.execute(GROUP_LABELS), [])

        self.unlock("9999")
        self.wait_shown("Incorrect PIN.")
        self.type_into('[data-dialog="unlock"] input', "1234" + ENTER)
        wait_until("the hidden host back", lambda: self.cards() == ["hidden", "plain"])
        self.driver.dom_click(".lock-button")
        wait_until("locked again", lambda: self.cards() == ["plain"])

        self.driver.dom_click(".lock-button")
        self.driver.dom_click('[data-dialog="unlock"] button', "Forgot or change PIN?")
        self.wait_shown("Set a new PIN")
        self.type_into('[data-dialog="new-pin-change"] input[placeholder="New PIN"]', "5678")
        self.type_into('[data-dialog="new-pin-change"] input[placeholder="Confirm PIN"]', "5678" + ENTER)
        wait_until("the dialog closed", lambda: not self.driver.execute(
            "return !!document.querySelector('[data-dialog=\"new-pin-change\"]');"))
        self.assertEqual(self.cards(), ["plain"])
        self.unlock("1234")
        self.wait_shown("Incorrect PIN.")
        self.type_into('[data-dialog="unlock"] input', "5678" + ENTER)
        wait_until("revealed with the new PIN", lambda: self.cards() == ["hidden", "plain"])

    def test_a_save_in_one_window_of_a_host_another_window_deleted_fails_and_writes_nothing(self):
        host_id = self.add_host("shared", "shared.example")
        self.host_action(host_id, "Edit")
        self.type_into('.host-edit [data-field="label"] input', "renamed in main")
        self.add_forward("8080", "db", "5432")

        self.assertEqual(self.driver.invoke("open_new_window"), {"ok": None})
        wait_until("window-1", lambda: self.handles_with_label("window-1"))
        self.switch_to_label("window-1")
        wait_until("the host in window-1", lambda: self.driver.execute(CARD_LABELS) == ["shared"])
        self.host_action(host_id, "Delete")
        self.driver.dom_click(".modal-panel button", "Delete host")
        wait_until("the host gone", lambda: self.db("SELECT id FROM ssh_hosts") == [])

        self.switch_to_label("main")
        self.driver.dom_click(".host-edit button", "Save host")
        wait_until("the save error", lambda: self.driver.execute(
            "const e = document.querySelector('.host-edit .save-error'); return e && e.textContent.trim();")
            == "Save failed: this host no longer exists")
        self.assertEqual(self.db("SELECT id FROM ssh_hosts"), [])
        self.assertEqual(self.db("SELECT id FROM ssh_port_forwards"), [])

    def test_a_host_with_an_imported_key_connects_from_its_card(self):
        sshd = Sshd()
        self.addCleanup(sshd.stop)
        sshd.start()
        self.import_key(sshd.file("client_ed25519"))
        self.save_key()
        self.driver.dom_click(".key-list button", "← Hosts")

        self.driver.dom_click(".host-list-screen button", "Add host")
        self.type_into('.host-edit [data-field="label"] input', "fixture")
        self.type_into('.host-edit [data-field="hostname"] input', "127.0.0.1")
        self.type_into('.host-edit [data-field="port"] input', str(sshd.port))
        self.type_into('.host-edit [data-field="username"] input', pwd.getpwuid(os.geteuid()).pw_name)
        self.choose("auth_method", "Private key")
        self.choose("key", "client_ed25519")
        self.choose("connection_mode", "Shell only")
        self.save_editor()
        [(host_id, key_id)] = self.db("SELECT id, key_id FROM ssh_hosts")
        self.assertEqual(self.db("SELECT id FROM ssh_keys"), [(key_id,)])

        self.driver.dom_click(f'.host-card[data-host-id="{host_id}"] .connect-more')
        wait_until("the default mode marked", lambda: self.driver.execute(
            "const i = document.querySelector(`.host-card [data-mode=\"shell\"]`);"
            "return i && i.textContent.includes('default');"))
        self.driver.dom_click(f'.host-card[data-host-id="{host_id}"] [data-mode="shell"]')
        self.wait_shown("Verify host key")
        self.driver.dom_click(".modal-panel button", "Trust this key & connect")
        wait_until("the host's tab", lambda: "fixture" in self.driver.execute(
            "return [...document.querySelectorAll('.tab-strip .workspace-tab .tab-label')].map(e => e.textContent);"))
        wait_until("the trusted fingerprint stored", lambda: self.db("SELECT host_fp_sha256 FROM ssh_hosts") ==
                   [(sshd.host_fingerprint(),)])

    def test_the_new_group_dialog_takes_typing_at_once(self):
        [xid] = wait_until("main alone on screen", self.desktop.visible_windows)
        self.desktop.xdotool("windowactivate", "--sync", xid)
        self.desktop.click_at(xid, self.driver.wait_centre("Add group", '.host-sidebar [aria-label="Add group"]'))
        wait_until("the field focused", lambda: self.driver.execute(
            "return document.activeElement === document.querySelector('[data-dialog=\"group\"] input');"))
        self.desktop.type_text("typed at once")
        self.desktop.key("Return")
        wait_until("the group saved", lambda: self.db("SELECT label FROM ssh_groups") == [("typed at once",)])
        # Selected and under the pointer, the row shows its buttons over the end of the name, which keeps its width.
        row = self.driver.wait_centre("the new group's row", ".host-sidebar .group-row")
        self.desktop.click_at(xid, row)
        wait_until("the group selected", lambda: self.driver.execute(
            "return !!document.querySelector('.host-sidebar .group-row.selected');"))
        label_width = ("const l = document.querySelector('.host-sidebar .group-row.selected .group-label');"
                       "const a = l.parentElement.querySelector('.group-actions');"
                       "return [l.getBoundingClientRect().width, a.getBoundingClientRect().width > 0];")
        hovered = self.driver.execute(label_width)
        self.desktop.move_to(xid, {"x": row["x"] + 400, "y": row["y"] + 200})
        away = wait_until("the buttons hidden", lambda: (lambda w: w if not w[1] else None)(
            self.driver.execute(label_width)))
        self.assertEqual(hovered, [away[0], True])

    def test_the_last_option_of_the_key_list_is_picked_where_it_is_drawn(self):
        now = "2026-01-01T00:00:00.000Z"
        with sqlite3.connect(os.path.join(self.data_dir, "tolmo.db")) as conn:
            conn.execute("INSERT INTO ssh_keys (label, has_passphrase, created_at, updated_at)"
                         " VALUES ('only key', 0, ?, ?)", (now, now))
        [xid] = wait_until("main alone on screen", self.desktop.visible_windows)
        self.driver.dom_click(".host-list-screen button", "Add host")
        self.choose("auth_method", "Private key")
        self.desktop.click_at(xid, self.driver.wait_still_centre(
            "the key list's button", '.host-edit [data-field="key"] .dropdown-button'))
        last = wait_until("the key list open with its last option settled", lambda: self.driver.execute(
            "const o = [...document.querySelectorAll('.dropdown-option')].at(-1); if (!o) return null;"
            "const r = o.getBoundingClientRect(), l = o.parentElement.getBoundingClientRect();"
            "return o.textContent.trim() === 'only key' && getComputedStyle(o).opacity === '1'"
            " ? {x: r.x + r.width / 2, top: r.top, bottom: r.bottom, listTop: l.top, listBottom: l.bottom,"
            "    window: innerHeight} : null;"))
        self.desktop.screenshot("key-list-open.png", xid)
        self.assertGreaterEqual(last["listTop"], 0, last)
        self.assertLessEqual(last["listBottom"], last["window"], last)
        # The lower half of the last row is where a sideways scroll bar would sit.
        self.desktop.click_at(xid, {"x": last["x"], "y": last["top"] + (last["bottom"] - last["top"]) * 0.8})
        wait_until("the key chosen", lambda: self.driver.execute(
            "const b = document.querySelector('.host-edit [data-field=\"key\"] .dropdown-label');"
            "return !!b && b.textContent.trim() === 'only key' && !document.querySelector('.dropdown-list');"))


if __name__ == "__main__":
    unittest.main()
