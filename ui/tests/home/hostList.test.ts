import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HostInput } from "../../src/data/addressBookRecords";
import { clickButton, openHomeFixture, typeInto, type HomeFixture } from "./homeFixture";

let fx: HomeFixture;
const wrappers: VueWrapper[] = [];

beforeEach(async () => {
  fx = await openHomeFixture();
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  for (const w of wrappers.splice(0)) w.unmount();
});

function hostInput(over: Partial<HostInput> = {}): HostInput {
  return {
    id: null, label: "web", hostname: "web.example", port: 22, username: "ann", auth_method: "agent",
    has_password: false, key_id: null, group_id: null, disable_sftp: false, disable_ssh: false, ...over,
  };
}

/** One window's host list. */
async function mountList(): Promise<VueWrapper> {
  const HostList = (await import("../../src/views/home/HostList.vue")).default;
  const w = mount(HostList, { attachTo: document.body });
  wrappers.push(w);
  await flushPromises();
  return w;
}

const cardLabels = (w: VueWrapper) => w.findAll(".host-card .host-label-text").map((e) => e.text());
const groupLabels = (w: VueWrapper) => w.findAll(".group-label").map((e) => e.text());

async function settle(): Promise<void> {
  await flushPromises();
  await flushPromises();
}

async function groupAction(w: VueWrapper, groupId: number, action: string): Promise<void> {
  await w.get(`[data-group-id="${groupId}"] [aria-label="${action}"]`).trigger("click");
  await settle();
}

async function fillPins(dialog: string, pin: string, confirm?: string): Promise<void> {
  const form = document.querySelector(`[data-dialog="${dialog}"]`)!;
  const [first, second] = form.querySelectorAll("input");
  typeInto(first, pin);
  if (second) typeInto(second, confirm ?? pin);
  form.dispatchEvent(new Event("submit"));
  await settle();
}

describe("groups in the host list", () => {
  it("deleting a group moves its subgroups and hosts up one level and leaves a tombstone", async () => {
    const top = await fx.store.saveGroup({ label: "Work", parent_id: null });
    const mid = await fx.store.saveGroup({ label: "Db", parent_id: top });
    const leaf = await fx.store.saveGroup({ label: "Replica", parent_id: mid });
    await fx.store.saveHost(hostInput({ label: "in-db", group_id: mid }));
    await fx.store.saveHost(hostInput({ label: "in-replica", group_id: leaf }));
    await fx.store.setGroupOpen(top, true);
    await fx.store.setGroupOpen(mid, true);
    const w = await mountList();
    expect(groupLabels(w)).toEqual(["Work", "Db", "Replica"]);

    await w.get(`[data-group-id="${mid}"]`).trigger("click");
    expect(w.get(".page-title").text()).toBe("Db");
    expect(cardLabels(w)).toEqual(["in-db", "in-replica"]);

    await groupAction(w, mid, "Delete group");
    expect(document.body.textContent).toContain(
      'Delete "Db"? Its hosts and subgroups will move up one level — nothing is deleted with it.');
    clickButton("Delete group");
    await settle();

    expect(fx.bridge.rows("SELECT id, parent_id FROM ssh_groups ORDER BY id")).toEqual([
      { id: top, parent_id: null },
      { id: leaf, parent_id: top },
    ]);
    expect(fx.bridge.rows("SELECT label, group_id FROM ssh_hosts ORDER BY label")).toEqual([
      { label: "in-db", group_id: top },
      { label: "in-replica", group_id: leaf },
    ]);
    expect(fx.bridge.rows("SELECT kind FROM sync_tombstones")).toEqual([{ kind: "group" }]);
    expect(w.get(".page-title").text()).toBe("All hosts");
    expect(groupLabels(w)).toEqual(["Work", "Replica"]);
  });

  it("creates a subgroup under an expanded parent, and expanding is not a sync change", async () => {
    const top = await fx.store.saveGroup({ label: "Work", parent_id: null });
    const before = fx.bridge.rows("SELECT updated_at FROM ssh_groups");
    const w = await mountList();
    await groupAction(w, top, "Add subgroup");
    expect(document.body.textContent).toContain("New subgroup");
    typeInto(document.querySelector('[data-dialog="group"] input'), "  Db  ");
    await settle();
    document.querySelector('[data-dialog="group"]')!.dispatchEvent(new Event("submit"));
    await settle();
    expect(groupLabels(w)).toEqual(["Work", "Db"]);
    expect(fx.bridge.rows("SELECT label, parent_id, open FROM ssh_groups ORDER BY id")).toEqual([
      { label: "Work", parent_id: null, open: 1 },
      { label: "Db", parent_id: top, open: 0 },
    ]);
    await w.get(`[data-group-id="${top}"] [aria-label="Collapse"]`).trigger("click");
    await settle();
    expect(groupLabels(w)).toEqual(["Work"]);
    expect(fx.bridge.rows("SELECT updated_at FROM ssh_groups WHERE id = $1", [top])).toEqual(before);
  });
});

describe("the group rows", () => {
  it("follow the selection and the expansion at every depth, though unchanged rows are not drawn again", async () => {
    const top = await fx.store.saveGroup({ label: "Work", parent_id: null });
    const mid = await fx.store.saveGroup({ label: "Db", parent_id: top });
    await fx.store.saveGroup({ label: "Replica", parent_id: mid });
    await fx.store.saveGroup({ label: "Zeta", parent_id: null });
    await fx.store.setGroupOpen(top, true);
    const w = await mountList();
    const selected = () => w.findAll(".group-row.selected .group-label").map((e) => e.text());
    expect(groupLabels(w)).toEqual(["Work", "Db", "Zeta"]);

    await w.get(`[data-group-id="${mid}"]`).trigger("click");
    expect(selected()).toEqual(["Db"]);
    await w.get(`[data-group-id="${mid}"] [aria-label="Expand"]`).trigger("click");
    await settle();
    expect(groupLabels(w)).toEqual(["Work", "Db", "Replica", "Zeta"]);
    expect(w.find(`[data-group-id="${mid}"] [aria-label="Collapse"]`).exists()).toBe(true);

    await w.get(`[data-group-id="${top}"]`).trigger("click");
    expect(selected()).toEqual(["Work"]);
    await w.get(".all-hosts").trigger("click");
    expect(selected()).toEqual([]);
    await w.get(`[data-group-id="${mid}"] [aria-label="Collapse"]`).trigger("click");
    await settle();
    expect(groupLabels(w)).toEqual(["Work", "Db", "Zeta"]);
  });
});

describe("host actions", () => {
  it("a failed delete leaves the host and no tombstone; a delete writes its tombstone and drops the password", async () => {
    const id = await fx.store.saveHost(hostInput({ auth_method: "password", has_password: true }));
    fx.vault.set(`host:${id}:password`, "pw");
    const w = await mountList();
    const deleteOnce = async () => {
      await w.get(".host-card .am-trigger[title='Host actions']").trigger("click");
      clickButton("Delete");
      await settle();
      expect(document.body.textContent).toContain("Delete “web”? This removes the saved connection and its stored password.");
      clickButton("Delete host");
      await settle();
    };

    fx.bridge.failOn(/^DELETE FROM ssh_hosts/, "database is locked");
    await deleteOnce();
    expect(w.get(".host-empty").text()).toBe("Delete failed: database is locked");
    expect(cardLabels(w)).toEqual(["web"]);
    expect(fx.bridge.rows("SELECT kind FROM sync_tombstones")).toEqual([]);
    expect(fx.vault.has(`host:${id}:password`)).toBe(true);

    fx.bridge.clearFaults();
    await deleteOnce();
    expect(fx.bridge.rows("SELECT id FROM ssh_hosts")).toEqual([]);
    expect(fx.bridge.rows("SELECT kind FROM sync_tombstones")).toEqual([{ kind: "host" }]);
    expect(fx.vault.has(`host:${id}:password`)).toBe(false);
    expect(w.get(".host-empty").text()).toBe('No SSH hosts yet. Click "Add host" to save your first connection.');
  });

  it("duplicates a password host with its password, and without a claim to one when the secret is missing", async () => {
    const withSecret = await fx.store.saveHost(hostInput({ label: "a", auth_method: "password", has_password: true }));
    await fx.store.saveHost(hostInput({ label: "b", auth_method: "password", has_password: true }));
    fx.vault.set(`host:${withSecret}:password`, "pw");
    const w = await mountList();
    for (const card of w.findAll(".host-card")) {
      await card.get(".am-trigger[title='Host actions']").trigger("click");
      clickButton("Duplicate");
      await settle();
    }
    const copies = fx.bridge.rows<{ id: number; label: string; has_password: number }>(
      "SELECT id, label, has_password FROM ssh_hosts WHERE label LIKE '%(copy)' ORDER BY label");
    expect(copies.map((c) => [c.label, c.has_password])).toEqual([["a (copy)", 1], ["b (copy)", 0]]);
    expect(fx.vault.get(`host:${copies[0].id}:password`)).toBe("pw");
    expect(cardLabels(w)).toEqual(["a", "a (copy)", "b", "b (copy)"]);
  });
});

describe("hidden groups", () => {
  it("hide behind a first PIN; the lock is per window; a changed PIN replaces the old one", async () => {
    const secret = await fx.store.saveGroup({ label: "Secret", parent_id: null });
    const sub = await fx.store.saveGroup({ label: "Deeper", parent_id: secret });
    await fx.store.saveHost(hostInput({ label: "hidden-host", group_id: sub }));
    await fx.store.saveHost(hostInput({ label: "plain-host" }));
    const one = await mountList();
    const two = await mountList();
    expect(one.find(".lock-button").exists()).toBe(false);

    await groupAction(one, secret, "Hide group");
    expect(document.body.textContent).toContain("Hide “Secret” and its subgroups?");
    clickButton("Hide group");
    await settle();
    expect(document.body.textContent).toContain("Set a PIN");
    await fillPins("set-pin", "1234", "4321");
    expect(document.body.textContent).toContain("PINs don't match.");
    await fillPins("set-pin", " 1234 ", "1234");
    expect(fx.vault.get("app:hide-pin")).toBe("1234");
    expect(fx.bridge.rows("SELECT hidden FROM ssh_groups WHERE id = $1", [secret])).toEqual([{ hidden: 1 }]);
    expect(cardLabels(one)).toEqual(["plain-host"]);
    expect(groupLabels(one)).toEqual([]);

    // The other window learns of the hidden group on its next reload and stays locked.
    await (two.vm as unknown as { refresh(): Promise<void> }).refresh();
    await settle();
    expect(cardLabels(two)).toEqual(["plain-host"]);
    expect(two.get(".lock-button").attributes("title")).toBe(
      "Hidden groups synced from another device — set a PIN to reveal them");

    await one.get(".lock-button").trigger("click");
    await settle();
    await fillPins("unlock", "9999");
    expect(document.body.textContent).toContain("Incorrect PIN.");
    await fillPins("unlock", "  1234 ");
    expect(cardLabels(one)).toEqual(["hidden-host", "plain-host"]);
    expect(one.get(".lock-button").attributes("title")).toBe("Unlocked — click to hide again");
    expect(cardLabels(two)).toEqual(["plain-host"]);

    // Forgot the PIN: a new one without the old, the sidebar stays locked.
    await one.get(".lock-button").trigger("click");
    await settle();
    expect(cardLabels(one)).toEqual(["plain-host"]);
    await one.get(".lock-button").trigger("click");
    await settle();
    clickButton("Forgot or change PIN?");
    await settle();
    expect(document.body.textContent).toContain("Set a new PIN");
    await fillPins("new-pin-change", "5678");
    expect(cardLabels(one)).toEqual(["plain-host"]);
    await one.get(".lock-button").trigger("click");
    await settle();
    await fillPins("unlock", "1234");
    expect(document.body.textContent).toContain("Incorrect PIN.");
    await fillPins("unlock", "5678");
    expect(cardLabels(one)).toEqual(["hidden-host", "plain-host"]);

    // Unhiding while unlocked asks for nothing.
    await groupAction(one, secret, "Unhide group");
    expect(fx.bridge.rows("SELECT hidden FROM ssh_groups WHERE id = $1", [secret])).toEqual([{ hidden: 0 }]);
  });
});

describe("a list of many hosts", () => {
  it("is read in pages that never draw a host of a hidden group, and lists every host in label order", async () => {
    const secret = await fx.store.saveGroup({ label: "Secret", parent_id: null });
    await fx.store.setGroupHidden(secret, true);
    const hiddenId = await fx.store.saveHost(hostInput({ label: "aaa hidden", group_id: secret }));
    const count = 2_345;
    const rows = Array.from({ length: count }, (_, i) => `('host ${String(i).padStart(4, "0")}', 'h', 22, 'ops', 'agent', 's${i}', 'now', 'now')`);
    fx.bridge.db.exec(
      "INSERT INTO ssh_hosts (label, hostname, port, username, auth_method, sync_id, created_at, updated_at) VALUES " +
        rows.reverse().join(", "),
    );
    // Every card drawn is inserted, or has its host id set, through these two
    // calls. (The test DOM's MutationObserver holds its callback by a weak
    // reference only: a garbage collection mid-test silently ends its reports.)
    const drawnIds = new Set<string>();
    const noteCards = (node: Node) => {
      if (!(node instanceof Element)) return;
      for (const card of [node, ...node.querySelectorAll(".host-card")]) {
        const id = card.getAttribute("data-host-id");
        if (id !== null) drawnIds.add(id);
      }
    };
    const insertBefore = Node.prototype.insertBefore;
    const setAttribute = Element.prototype.setAttribute;
    const inserts = vi.spyOn(Node.prototype, "insertBefore").mockImplementation(function <T extends Node>(
      this: Node,
      node: T,
      child: Node | null,
    ): T {
      noteCards(node);
      return insertBefore.call(this, node, child) as T;
    });
    const attributes = vi.spyOn(Element.prototype, "setAttribute").mockImplementation(function (
      this: Element,
      name: string,
      value: string,
    ) {
      setAttribute.call(this, name, value);
      if (name === "data-host-id") noteCards(this);
    });
    const w = await mountList();
    // The pages arrive over more turns of the event loop than a settle waits
    // for: wait until the list names every host.
    await vi.waitFor(() => expect(w.find(".host-card").attributes("aria-setsize")).toBe(String(count)), {
      timeout: 30_000,
    });
    await settle();
    inserts.mockRestore();
    attributes.mockRestore();
    expect(drawnIds.size).toBeGreaterThan(0);
    expect(drawnIds.has(String(hiddenId))).toBe(false);
    const cards = w.findAll(".host-card");
    expect(cards[0].attributes()).toMatchObject({ "aria-posinset": "1", "aria-setsize": String(count) });
    expect(cardLabels(w).slice(0, 3)).toEqual(["host 0000", "host 0001", "host 0002"]);
    // A window of the list is drawn, not all of it.
    expect(cards.length).toBeLessThan(100);
  });
  it("is searched whole by the palette, its last host beyond the first page of hosts too", async () => {
    const { HOST_PAGE_ROWS } = fx.store;
    const count = HOST_PAGE_ROWS + 3;
    const rows = Array.from({ length: count }, (_, i) => `('node ${i}', 'n${i}.example', 22, 'ops', 'agent', 's${i}', 'now', 'now')`);
    fx.bridge.db.exec(
      "INSERT INTO ssh_hosts (label, hostname, port, username, auth_method, sync_id, created_at, updated_at) VALUES " +
        rows.join(", "),
    );
    const { hostCommands } = await import("../../src/palette/hostCommands");
    const { visibleRows } = await import("../../src/palette/paletteScore");
    const commands = await hostCommands();
    expect(commands).toHaveLength(count);
    const last = fx.bridge.rows("SELECT label FROM ssh_hosts ORDER BY label COLLATE NOCASE DESC LIMIT 1")[0].label as string;
    const [top] = visibleRows(commands, last);
    expect(top).toMatchObject({ kind: "command", command: { title: last } });
  });
});
