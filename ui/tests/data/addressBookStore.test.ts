import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HostInput } from "../../src/data/addressBookRecords";
import { FakeShell } from "../support/fakeShell";
import { SqliteBridge, TEST_DB_URL } from "../support/sqliteBridge";

type Store = typeof import("../../src/data/addressBookStore");
type Tombstones = typeof import("../../src/data/tombstones");
let store: Store;
let tombstones: Tombstones;
let bridge: SqliteBridge;
let changed: ReturnType<typeof vi.fn>;

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

function at(iso: string): void {
  vi.setSystemTime(new Date(iso));
}

function hostInput(over: Partial<HostInput> = {}): HostInput {
  return {
    id: null, label: "web", hostname: "web.example", port: 22, username: "ann", auth_method: "password",
    has_password: false, key_id: null, group_id: null, disable_sftp: false, disable_ssh: false, ...over,
  };
}

function rawHost(id: number) {
  return bridge.rows("SELECT * FROM ssh_hosts WHERE id = $1", [id])[0];
}

function tombstoneRows() {
  return bridge.rows("SELECT kind, sync_id, deleted_at FROM sync_tombstones ORDER BY kind");
}

beforeEach(async () => {
  vi.resetModules();
  vi.useFakeTimers({ toFake: ["Date"] });
  at("2026-01-01T00:00:00.000Z");
  bridge = await SqliteBridge.open();
  const fake = new FakeShell();
  fake.sql = bridge.asSql();
  fake.reply("get_db_url", TEST_DB_URL);
  (await import("../../src/shell")).setShell(fake.asShell());
  const db = await import("../../src/data/db");
  await db.openDb();
  changed = vi.fn();
  db.setDataChangedListener(changed);
  store = await import("../../src/data/addressBookStore");
  tombstones = await import("../../src/data/tombstones");
});
afterEach(() => vi.useRealTimers());

describe("hosts", () => {
  it("saves a new host with a sync id and stamps, and lists it with its key and flags", async () => {
    const keyId = await store.saveKey({ label: "laptop", has_passphrase: true, public_key: "ssh-ed25519 AAAA" });
    const id = await store.saveHost(hostInput({ has_password: true, auth_method: "key", key_id: keyId, disable_sftp: true }));
    const raw = rawHost(id);
    expect(raw.sync_id).toMatch(UUID);
    expect(raw).toMatchObject({ created_at: "2026-01-01T00:00:00.000Z", updated_at: "2026-01-01T00:00:00.000Z", broken: 0 });
    expect(await store.listHosts()).toEqual([
      {
        id, label: "web", hostname: "web.example", port: 22, username: "ann", auth_method: "key", has_password: true,
        key_id: keyId, key_label: "laptop", host_fp_sha256: null, host_key_alg: null, group_id: null, broken: false,
        disable_sftp: true, disable_ssh: false, created_at: "2026-01-01T00:00:00.000Z", updated_at: "2026-01-01T00:00:00.000Z",
      },
    ]);
    expect(await store.getHost(id + 1)).toBeNull();
    expect(changed).toHaveBeenCalledTimes(2);
  });

  it("lists by label without regard to case, and a host whose key row is gone", async () => {
    for (const label of ["beta", "Alpha", "gamma"]) await store.saveHost(hostInput({ label, key_id: 99 }));
    const hosts = await store.listHosts();
    expect(hosts.map((h) => h.label)).toEqual(["Alpha", "beta", "gamma"]);
    expect(hosts.map((h) => [h.key_id, h.key_label])).toEqual([[99, null], [99, null], [99, null]]);
  });

  it("lists every host across pages in the order one query gives, ties of label in id order, each host once", async () => {
    // Labels that differ only in case and repeat across page edges.
    const count = store.HOST_PAGE_ROWS * 2 + 7;
    const values = Array.from({ length: count }, (_, i) => {
      const label = ["Web", "web", "db", "DB", "app"][i % 5] + String(Math.floor(i / 9) % 50).padStart(2, "0");
      return `('${label}', 'h${i}', 22, 'ops', 'agent', 's${i}', 'now', 'now')`;
    });
    bridge.db.exec(
      "INSERT INTO ssh_hosts (label, hostname, port, username, auth_method, sync_id, created_at, updated_at) VALUES " +
        values.join(", "),
    );
    const expected = bridge
      .rows("SELECT id FROM ssh_hosts ORDER BY label COLLATE NOCASE, id")
      .map((r) => r.id as number);
    const pages: number[] = [];
    const hosts = await store.listHosts((soFar) => void pages.push(soFar.length), 100);
    expect(hosts.map((h) => h.id)).toEqual(expected);
    expect(pages).toEqual([100, 100 + store.HOST_PAGE_ROWS, count]);
    expect(await store.listHosts()).toEqual(hosts);
  });

  it("a host renamed between two pages is listed once", async () => {
    for (const label of ["a", "b", "c", "d"]) await store.saveHost(hostInput({ label }));
    let renamed = false;
    const hosts = await store.listHosts(() => {
      if (renamed) return;
      renamed = true;
      // "a" was read with the first page; now it sorts after the cursor.
      bridge.db.exec("UPDATE ssh_hosts SET label = 'z' WHERE label = 'a'");
    }, 2);
    expect(hosts.map((h) => h.label)).toEqual(["a", "b", "c", "d"]);
  });

  it("asks for the next page only once what the list did with the last one has settled", async () => {
    for (const label of ["a", "b", "c", "d", "e"]) await store.saveHost(hostInput({ label }));
    const selects = vi.spyOn(bridge as unknown as { select: (query: string) => unknown }, "select");
    const hostSelects = () => selects.mock.calls.filter(([query]) => query.includes("FROM ssh_hosts")).length;
    let release: () => void = () => {};
    const pages: number[] = [];
    const listed = store.listHosts((soFar) => {
      pages.push(soFar.length);
      if (pages.length === 1) return new Promise<void>((resolve) => (release = resolve));
    }, 2);
    await vi.waitFor(() => expect(pages).toEqual([2]));
    const asked = hostSelects();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(hostSelects()).toBe(asked);
    release();
    expect((await listed).map((h) => h.label)).toEqual(["a", "b", "c", "d", "e"]);
    expect(pages).toEqual([2, 5]);
  });

  it.each([
    ["an empty select", "", null],
    ["null", null, null],
    ["absent", undefined, null],
    ["row 0", 0, null],
    ["a numeric text", "7", 7],
    ["a number", 7, 7],
  ])("stores a group and key reference given as %s as %j", async (_what, ref, stored) => {
    const id = await store.saveHost(hostInput({ key_id: ref, group_id: ref }));
    expect(rawHost(id)).toMatchObject({ key_id: stored, group_id: stored });
  });

  it("updates a host, clearing its loss mark and keeping fingerprint, sync id and creation time", async () => {
    const id = await store.saveHost(hostInput());
    await store.setHostFingerprint(id, "SHA256:abc", "ssh-ed25519");
    bridge.db.exec(`UPDATE ssh_hosts SET broken = 1 WHERE id = ${id}`);
    const before = rawHost(id);
    at("2026-01-02T00:00:00.000Z");
    await expect(store.saveHost(hostInput({ id, label: "web2", port: 2222 }))).resolves.toBe(id);
    expect(rawHost(id)).toMatchObject({
      label: "web2", port: 2222, broken: 0, host_fp_sha256: "SHA256:abc", host_key_alg: "ssh-ed25519",
      sync_id: before.sync_id, created_at: before.created_at, updated_at: "2026-01-02T00:00:00.000Z",
    });
  });

  it("refuses to save a host that was deleted meanwhile", async () => {
    const id = await store.saveHost(hostInput());
    await store.deleteHost(id);
    changed.mockClear();
    await expect(store.saveHost(hostInput({ id }))).rejects.toThrow("this host no longer exists");
    expect(bridge.rows("SELECT id FROM ssh_hosts")).toEqual([]);
    expect(changed).not.toHaveBeenCalled();
  });

  it("reuses the row a failed save already created when the same input is saved again", async () => {
    const input = hostInput();
    const id = await store.saveHost(input);
    expect(input.id).toBe(id);
    const syncId = rawHost(id).sync_id;
    await store.saveHost(input);
    expect(bridge.rows("SELECT id, sync_id FROM ssh_hosts")).toEqual([{ id, sync_id: syncId }]);

    const forward = { host_id: id, kind: "local" as const, bind_host: "127.0.0.1", bind_port: 8080, target_host: "db", target_port: 5432, enabled: true };
    bridge.failOn(/^UPDATE ssh_hosts SET updated_at/, "disk I/O error");
    await expect(store.savePortForward(forward)).rejects.toBe("disk I/O error");
    bridge.clearFaults();
    await store.savePortForward(forward);
    expect(bridge.rows("SELECT bind_port FROM ssh_port_forwards")).toEqual([{ bind_port: 8080 }]);
  });

  it("duplicates a host with every field, a fresh sync id, no fingerprint and all its forwards in order", async () => {
    const source = await store.saveHost(hostInput({ has_password: true, group_id: 4, key_id: 5, disable_ssh: true, port: 2200 }));
    await store.setHostFingerprint(source, "SHA256:x", "ssh-rsa");
    const forwards = [
      { kind: "local" as const, bind_host: "127.0.0.1", bind_port: 1, target_host: "a", target_port: 10, enabled: true },
      { kind: "dynamic" as const, bind_host: "127.0.0.1", bind_port: 2, target_host: null, target_port: null, enabled: false },
      { kind: "remote" as const, bind_host: "0.0.0.0", bind_port: 3, target_host: "c", target_port: 30, enabled: true },
    ];
    for (const f of forwards) await store.savePortForward({ ...f, host_id: source });
    changed.mockClear();

    const copy = await store.duplicateHost((await store.getHost(source))!);
    const original = (await store.getHost(source))!;
    const duplicate = (await store.getHost(copy))!;
    expect(duplicate).toEqual({
      ...original, id: copy, label: "web (copy)", host_fp_sha256: null, host_key_alg: null,
      created_at: duplicate.created_at, updated_at: duplicate.updated_at,
    });
    expect(rawHost(copy).sync_id).not.toBe(rawHost(source).sync_id);
    expect((await store.listPortForwards(copy)).map(({ id: _id, host_id, ...f }) => ({ ...f, host_id }))).toEqual(
      forwards.map((f) => ({ ...f, host_id: copy })),
    );
    expect(changed).toHaveBeenCalledTimes(1 + forwards.length);
  });

  it("deletes a host with its forwards and leaves a tombstone", async () => {
    const id = await store.saveHost(hostInput());
    const other = await store.saveHost(hostInput({ label: "other" }));
    await store.savePortForward({ host_id: id, kind: "local", bind_host: "h", bind_port: 1, enabled: true });
    await store.savePortForward({ host_id: other, kind: "local", bind_host: "h", bind_port: 2, enabled: true });
    const syncId = rawHost(id).sync_id;
    at("2026-01-03T00:00:00.000Z");
    await store.deleteHost(id);
    expect(bridge.rows("SELECT id FROM ssh_hosts")).toEqual([{ id: other }]);
    expect(bridge.rows("SELECT host_id FROM ssh_port_forwards")).toEqual([{ host_id: other }]);
    expect(tombstoneRows()).toEqual([{ kind: "host", sync_id: syncId, deleted_at: "2026-01-03T00:00:00.000Z" }]);
  });

  it.each([
    ["its forwards", /^DELETE FROM ssh_port_forwards/],
    ["its row", /^DELETE FROM ssh_hosts/],
  ])("leaves no tombstone when deleting %s fails", async (_what, statement) => {
    const id = await store.saveHost(hostInput());
    changed.mockClear();
    bridge.failOn(statement, "database is locked");
    await expect(store.deleteHost(id)).rejects.toBe("database is locked");
    expect(tombstoneRows()).toEqual([]);
    expect(rawHost(id)).toBeDefined();
    expect(changed).not.toHaveBeenCalled();
  });

  it("leaves no tombstone for a row without a sync id, and deleting a missing host still notifies", async () => {
    const id = await store.saveHost(hostInput());
    bridge.db.exec(`UPDATE ssh_hosts SET sync_id = NULL WHERE id = ${id}`);
    await store.deleteHost(id);
    await store.deleteHost(12345);
    expect(tombstoneRows()).toEqual([]);
    expect(changed).toHaveBeenCalledTimes(3);
  });

  it.each([
    ["clearHostPassword", (id: number) => store.clearHostPassword(id), { has_password: 0, broken: 0 }],
    ["markHostPasswordSaved", (id: number) => store.markHostPasswordSaved(id), { has_password: 1, broken: 0 }],
    ["setHostFingerprint", (id: number) => store.setHostFingerprint(id, "SHA256:n", "ecdsa"), { host_fp_sha256: "SHA256:n", host_key_alg: "ecdsa" }],
    ["clearHostFingerprint", (id: number) => store.clearHostFingerprint(id), { host_fp_sha256: null, host_key_alg: null }],
  ])("%s changes its columns, stamps the host and notifies", async (_name, op, columns) => {
    const id = await store.saveHost(hostInput({ has_password: true }));
    bridge.db.exec(`UPDATE ssh_hosts SET broken = 1, host_fp_sha256 = 'old', host_key_alg = 'old' WHERE id = ${id}`);
    changed.mockClear();
    at("2026-01-05T00:00:00.000Z");
    await op(id);
    expect(rawHost(id)).toMatchObject({ ...columns, updated_at: "2026-01-05T00:00:00.000Z" });
    expect(changed).toHaveBeenCalledOnce();
  });
});

describe("inserts without an id", () => {
  it.each([
    ["host", /^INSERT INTO ssh_hosts/, () => store.saveHost(hostInput())],
    ["group", /^INSERT INTO ssh_groups/, () => store.saveGroup({ label: "g" })],
    ["key", /^INSERT INTO ssh_keys/, () => store.saveKey({ label: "k", has_passphrase: false })],
    ["forward", /^INSERT INTO ssh_port_forwards/, () => store.savePortForward({ host_id: 1, kind: "dynamic", bind_host: "h", bind_port: 1, enabled: true })],
  ])("fail the %s save before anything else is written", async (_what, insert, save) => {
    bridge.dropIdOf(insert);
    const before = bridge.statements.length;
    await expect(save()).rejects.toThrow("the database returned no id");
    expect(bridge.statements.slice(before)).toHaveLength(1);
    expect(changed).not.toHaveBeenCalled();
  });

  it("stop a duplicate before its forwards are copied", async () => {
    const source = await store.saveHost(hostInput());
    await store.savePortForward({ host_id: source, kind: "local", bind_host: "h", bind_port: 1, enabled: true });
    bridge.dropIdOf(/^INSERT INTO ssh_hosts/);
    await expect(store.duplicateHost((await store.getHost(source))!)).rejects.toThrow("the database returned no id");
    expect(bridge.rows("SELECT host_id FROM ssh_port_forwards")).toEqual([{ host_id: source }]);
  });
});

describe("groups", () => {
  it("saves, renames and lists groups; the expanded state is local and the hidden state syncs", async () => {
    const top = await store.saveGroup({ label: "work", parent_id: "" });
    const child = await store.saveGroup({ label: "Db", parent_id: top });
    expect(bridge.rows("SELECT sync_id FROM ssh_groups").every((r) => UUID.test(String(r.sync_id)))).toBe(true);
    at("2026-01-02T00:00:00.000Z");
    await store.saveGroup({ id: child, label: "db", parent_id: top });
    changed.mockClear();
    at("2026-01-03T00:00:00.000Z");
    await store.setGroupOpen(top, true);
    expect(changed).not.toHaveBeenCalled();
    await store.setGroupHidden(child, true);
    expect(changed).toHaveBeenCalledOnce();
    expect(await store.listGroups()).toEqual([
      { id: child, label: "db", parent_id: top, open: false, hidden: true, created_at: "2026-01-01T00:00:00.000Z", updated_at: "2026-01-03T00:00:00.000Z" },
      { id: top, label: "work", parent_id: null, open: true, hidden: false, created_at: "2026-01-01T00:00:00.000Z", updated_at: "2026-01-01T00:00:00.000Z" },
    ]);
  });

  it.each([
    ["a top-level group", false],
    ["a nested group", true],
  ])("deleting %s moves its children and hosts up one level and nothing deeper", async (_what, nested) => {
    const root = nested ? await store.saveGroup({ label: "root" }) : null;
    const doomed = await store.saveGroup({ label: "doomed", parent_id: root });
    const child = await store.saveGroup({ label: "child", parent_id: doomed });
    const grandchild = await store.saveGroup({ label: "grandchild", parent_id: child });
    const host = await store.saveHost(hostInput({ group_id: doomed }));
    const deepHost = await store.saveHost(hostInput({ group_id: child }));
    const syncId = bridge.rows("SELECT sync_id FROM ssh_groups WHERE id = $1", [doomed])[0].sync_id;
    at("2026-02-01T00:00:00.000Z");
    await store.deleteGroup(doomed);

    const groups = Object.fromEntries((await store.listGroups()).map((g) => [g.label, g]));
    expect(groups.doomed).toBeUndefined();
    expect(groups.child).toMatchObject({ parent_id: root, updated_at: "2026-02-01T00:00:00.000Z" });
    expect(groups.grandchild).toMatchObject({ id: grandchild, parent_id: child, updated_at: "2026-01-01T00:00:00.000Z" });
    expect(rawHost(host)).toMatchObject({ group_id: root, updated_at: "2026-02-01T00:00:00.000Z" });
    expect(rawHost(deepHost)).toMatchObject({ group_id: child, updated_at: "2026-01-01T00:00:00.000Z" });
    expect(tombstoneRows()).toEqual([{ kind: "group", sync_id: syncId, deleted_at: "2026-02-01T00:00:00.000Z" }]);
  });

  it("deleting a missing group does nothing and does not notify", async () => {
    const before = bridge.statements.length;
    await store.deleteGroup(77);
    expect(bridge.statements.slice(before)).toEqual(["SELECT parent_id FROM ssh_groups WHERE id = $1"]);
    expect(changed).not.toHaveBeenCalled();
  });
});

describe("keys", () => {
  it("saves and updates a key, clearing its loss mark", async () => {
    const id = await store.saveKey({ label: "k", has_passphrase: false, public_key: undefined });
    bridge.db.exec(`UPDATE ssh_keys SET broken = 1 WHERE id = ${id}`);
    at("2026-01-02T00:00:00.000Z");
    await store.saveKey({ id, label: "k2", has_passphrase: true, public_key: "ssh-ed25519 B" });
    expect(await store.getKey(id)).toEqual({
      id, label: "k2", has_passphrase: true, public_key: "ssh-ed25519 B", broken: false,
      created_at: "2026-01-01T00:00:00.000Z", updated_at: "2026-01-02T00:00:00.000Z",
    });
    bridge.db.exec(`UPDATE ssh_keys SET broken = 1, has_passphrase = 0 WHERE id = ${id}`);
    await store.markKeyPassphraseSaved(id);
    expect(await store.getKey(id)).toMatchObject({ has_passphrase: true, broken: false });
    expect(await store.getKey(id + 1)).toBeNull();
  });

  it("deleting a key unlinks its hosts and leaves a tombstone", async () => {
    const key = await store.saveKey({ label: "k", has_passphrase: false });
    const keep = await store.saveKey({ label: "other", has_passphrase: false });
    const user = await store.saveHost(hostInput({ auth_method: "key", key_id: key }));
    const bystander = await store.saveHost(hostInput({ label: "b", auth_method: "key", key_id: keep }));
    at("2026-01-04T00:00:00.000Z");
    await store.deleteKey(key);
    expect(await store.getHost(user)).toMatchObject({ key_id: null, key_label: null, updated_at: "2026-01-04T00:00:00.000Z" });
    expect(await store.getHost(bystander)).toMatchObject({ key_id: keep, key_label: "other" });
    expect((await store.listKeys()).map((k) => k.id)).toEqual([keep]);
    expect(tombstoneRows()).toEqual([expect.objectContaining({ kind: "key", deleted_at: "2026-01-04T00:00:00.000Z" })]);
  });
});

describe("port forwards", () => {
  it("record their changes as changes of the host", async () => {
    const host = await store.saveHost(hostInput());
    at("2026-01-02T00:00:00.000Z");
    const id = await store.savePortForward({ host_id: host, kind: "local", bind_host: "127.0.0.1", bind_port: 80, target_host: "t", target_port: 81, enabled: true });
    expect(rawHost(host).updated_at).toBe("2026-01-02T00:00:00.000Z");
    at("2026-01-03T00:00:00.000Z");
    await store.savePortForward({ id, host_id: host, kind: "dynamic", bind_host: "0.0.0.0", bind_port: 90, target_host: null, target_port: null, enabled: false });
    expect(await store.listPortForwards(host)).toEqual([
      { id, host_id: host, kind: "dynamic", bind_host: "0.0.0.0", bind_port: 90, target_host: null, target_port: null, enabled: false },
    ]);
    expect(rawHost(host).updated_at).toBe("2026-01-03T00:00:00.000Z");
    at("2026-01-04T00:00:00.000Z");
    await store.deletePortForward(id);
    expect(await store.listPortForwards(host)).toEqual([]);
    expect(rawHost(host).updated_at).toBe("2026-01-04T00:00:00.000Z");
    expect(changed).toHaveBeenCalledTimes(4);
  });

  it("refuse a save once their row or their host is gone, and leave no forward of no host", async () => {
    const host = await store.saveHost(hostInput());
    const forward = { host_id: host, kind: "local" as const, bind_host: "h", bind_port: 1, target_host: "t", target_port: 2, enabled: true };
    const id = await store.savePortForward({ ...forward });
    await store.deletePortForward(id);
    changed.mockClear();
    await expect(store.savePortForward({ ...forward, id })).rejects.toThrow("this port forward no longer exists");

    await store.deleteHost(host);
    changed.mockClear();
    const input = { ...forward, id: null };
    await expect(store.savePortForward(input)).rejects.toThrow("this host no longer exists");
    expect(input.id).toBeNull();
    expect(bridge.rows("SELECT id FROM ssh_port_forwards")).toEqual([]);
    expect(changed).not.toHaveBeenCalled();
  });
});

describe("lost secrets", () => {
  it("mark exactly the password hosts with a saved password and every key, without stamps or sync", async () => {
    const saved = await store.saveHost(hostInput({ label: "saved", has_password: true }));
    const unsaved = await store.saveHost(hostInput({ label: "unsaved" }));
    const agent = await store.saveHost(hostInput({ label: "agent", auth_method: "agent", has_password: true }));
    const keyHost = await store.saveHost(hostInput({ label: "key", auth_method: "key", key_id: 1 }));
    await store.saveKey({ label: "k1", has_passphrase: false });
    await store.saveKey({ label: "k2", has_passphrase: true });
    changed.mockClear();
    at("2026-06-01T00:00:00.000Z");
    await store.markQuarantined();
    const broken = Object.fromEntries((await store.listHosts()).map((h) => [h.id, h.broken]));
    expect(broken).toEqual({ [saved]: true, [unsaved]: false, [agent]: false, [keyHost]: false });
    expect((await store.listKeys()).map((k) => k.broken)).toEqual([true, true]);
    expect(bridge.rows("SELECT DISTINCT updated_at FROM ssh_hosts UNION SELECT DISTINCT updated_at FROM ssh_keys")).toEqual([
      { updated_at: "2026-01-01T00:00:00.000Z" },
    ]);
    expect(changed).not.toHaveBeenCalled();
  });
});

describe("tombstones", () => {
  it("are written for a row with a sync id and refused for a table outside the synced set", async () => {
    const id = await store.saveKey({ label: "k", has_passphrase: false });
    await tombstones.writeTombstone("key", "ssh_keys", id);
    await tombstones.writeTombstone("host", "ssh_hosts", 999);
    expect(tombstoneRows()).toHaveLength(1);
    await expect(tombstones.writeTombstone("host", "sqlite_master; --" as never, 1)).rejects.toThrow("no synced table");
  });
});

describe("the data-change listener", () => {
  it("throws into the writer only after the statements completed", async () => {
    const db = await import("../../src/data/db");
    db.setDataChangedListener(() => {
      throw new Error("sync engine broke");
    });
    await expect(store.saveGroup({ label: "g" })).rejects.toThrow("sync engine broke");
    expect(bridge.rows("SELECT label FROM ssh_groups")).toEqual([{ label: "g" }]);
  });
});
