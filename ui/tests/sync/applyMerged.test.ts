import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HostInput } from "../../src/data/addressBookRecords";
import { canonicalJson } from "../../src/sync/canonicalJson";
import { PAGE_ROWS } from "../../src/sync/localSnapshot";
import { MOST_VALUES_PER_STATEMENT } from "../../src/sync/rowBatches";
import { emptySyncDocument, type SyncDocument } from "../../src/sync/syncDocument";
import { T0, groupEntry, hostEntry, keyEntry } from "../support/syncEntries";
import { MemoryDav, openSyncPage, putVaultText, vaultText, type SyncPage } from "../support/syncPage";

let page: SyncPage;
const LATER = "2026-02-01T00:00:00.000Z";

function at(iso: string): void {
  vi.setSystemTime(new Date(iso));
}

function hostInput(over: Partial<HostInput> = {}): HostInput {
  return {
    id: null, label: "web", hostname: "web.example", port: 22, username: "ann", auth_method: "agent",
    has_password: false, key_id: null, group_id: null, disable_sftp: false, disable_ssh: false, ...over,
  };
}

function remoteDoc(parts: Partial<Omit<SyncDocument, "format">>): SyncDocument {
  const out = emptySyncDocument();
  for (const [name, map] of Object.entries(parts)) Object.assign((out as unknown as Record<string, object>)[name], map);
  return out;
}

/** One cycle's local half: snapshot, merge with `remote`, cut loops, apply. */
async function applyRemote(remote: SyncDocument, between?: () => Promise<void>) {
  const snap = await page.snapshot.buildLocalSnapshot();
  const merged = await page.merge.mergeDocuments(snap.doc, remote);
  page.merge.breakGroupCycles(merged);
  await between?.();
  const changed = await page.apply.applyMergedDocument(merged, snap);
  return { merged, changed };
}

const syncIdOf = (table: string, id: number) =>
  page.bridge.rows<{ sync_id: string }>(`SELECT sync_id FROM ${table} WHERE id = $1`, [id])[0].sync_id;
const hostRow = (syncId: string) => page.bridge.rows("SELECT * FROM ssh_hosts WHERE sync_id = $1", [syncId])[0];
const writes = () => page.bridge.statements.filter((s) => /^\s*(INSERT|UPDATE|DELETE)/i.test(s));

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["Date"] });
  at("2026-01-01T00:00:00.000Z");
  page = await openSyncPage(new MemoryDav().command);
});
afterEach(() => vi.useRealTimers());

describe("buildLocalSnapshot", () => {
  it("gives old rows a sync id without stamping them, and reads secrets by row id", async () => {
    const keyId = await page.store.saveKey({ label: "k", has_passphrase: true, public_key: null });
    putVaultText(page, `key:${keyId}:private`, "PK");
    putVaultText(page, `key:${keyId}:passphrase`, "pp");
    const hostId = await page.store.saveHost(hostInput({ auth_method: "key", key_id: keyId }));
    page.bridge.db.exec(`UPDATE ssh_hosts SET sync_id = NULL WHERE id = ${hostId}`);
    const snap = await page.snapshot.buildLocalSnapshot();
    const hostSync = syncIdOf("ssh_hosts", hostId);
    expect(hostSync).toMatch(/^[0-9a-f-]{36}$/);
    expect(hostRow(hostSync).updated_at).toBe("2026-01-01T00:00:00.000Z");
    expect(snap.doc.hosts[hostSync].key).toBe(syncIdOf("ssh_keys", keyId));
    expect(snap.doc.keys[syncIdOf("ssh_keys", keyId)]).toMatchObject({ private_key: "PK", passphrase: "pp", has_passphrase: true });
  });

  it("fails when the vault cannot be read", async () => {
    await page.store.saveKey({ label: "k", has_passphrase: false, public_key: null });
    page.fake.fail("secret_get", "vault error: keyring refused");
    await expect(page.snapshot.buildLocalSnapshot()).rejects.toBe("vault error: keyring refused");
  });
});

describe("applyMergedDocument", () => {
  it("writes nothing when neither side has anything new", async () => {
    const groupId = await page.store.saveGroup({ label: "g", parent_id: null });
    await page.store.saveHost(hostInput({ group_id: groupId }));
    await page.store.deleteKey(await page.store.saveKey({ label: "gone", has_passphrase: false, public_key: null }));
    const first = await applyRemote(emptySyncDocument());
    expect(first.changed).toBe(false);
    page.bridge.statements = [];
    const again = await applyRemote(first.merged);
    expect(again.changed).toBe(false);
    expect(writes()).toEqual([]);
  });

  it("marks records whose secret nobody knows, and never an agent host", async () => {
    const remote = remoteDoc({
      keys: { k1: keyEntry({ private_key: null }) },
      hosts: {
        pw: hostEntry({ auth_method: "password", has_password: true, password: null }),
        known: hostEntry({ auth_method: "password", has_password: true, password: "hunter2" }),
        agent: hostEntry({ auth_method: "agent", has_password: true, password: null }),
      },
    });
    expect((await applyRemote(remote)).changed).toBe(true);
    expect(page.bridge.rows("SELECT broken FROM ssh_keys WHERE sync_id = 'k1'")[0].broken).toBe(1);
    expect(["pw", "known", "agent"].map((s) => hostRow(s).broken)).toEqual([1, 0, 0]);
    expect(vaultText(page, `host:${hostRow("known").id}:password`)).toBe("hunter2");
  });

  it("takes a lost secret back from the other device and keeps one the merge does not know", async () => {
    const id = await page.store.saveHost(hostInput({ auth_method: "password", has_password: true }));
    const syncId = syncIdOf("ssh_hosts", id);
    await page.store.markQuarantined();
    // The remote copy knows the password the vault lost.
    await applyRemote(remoteDoc({ hosts: { [syncId]: hostEntry({ auth_method: "password", has_password: true, password: "pw" }) } }));
    expect(vaultText(page, `host:${id}:password`)).toBe("pw");
    expect(hostRow(syncId).broken).toBe(0);
    // A merged entry with a null password leaves the stored one alone.
    const snap = await page.snapshot.buildLocalSnapshot();
    const merged = remoteDoc({ hosts: { [syncId]: { ...snap.doc.hosts[syncId], label: "renamed", password: null, updated_at: LATER } } });
    await page.apply.applyMergedDocument(merged, snap);
    expect([hostRow(syncId).label, vaultText(page, `host:${id}:password`)]).toEqual(["renamed", "pw"]);
  });

  it("removes a cleared password and passphrase", async () => {
    const id = await page.store.saveHost(hostInput({ auth_method: "password", has_password: true }));
    putVaultText(page, `host:${id}:password`, "pw");
    const syncId = syncIdOf("ssh_hosts", id);
    await applyRemote(remoteDoc({ hosts: { [syncId]: hostEntry({ auth_method: "password", has_password: false, updated_at: LATER }) } }));
    expect(vaultText(page, `host:${id}:password`)).toBeNull();
  });

  it("leaves a removed group's child groups and hosts at the top level", async () => {
    const top = await page.store.saveGroup({ label: "top", parent_id: null });
    const child = await page.store.saveGroup({ label: "child", parent_id: top });
    const host = await page.store.saveHost(hostInput({ group_id: top }));
    await applyRemote(remoteDoc({ tombstones: { [`group:${syncIdOf("ssh_groups", top)}`]: LATER } }));
    expect(page.bridge.rows("SELECT id, parent_id FROM ssh_groups")).toEqual([{ id: child, parent_id: null }]);
    expect(page.bridge.rows("SELECT group_id FROM ssh_hosts WHERE id = $1", [host])[0].group_id).toBeNull();
  });

  it("sets parents after every group exists, whatever order the document names them", async () => {
    await applyRemote(remoteDoc({ groups: { child: groupEntry({ parent: "top" }), top: groupEntry({ label: "top" }) } }));
    const rows = page.bridge.rows<{ sync_id: string; parent: string | null }>(
      "SELECT g.sync_id, p.sync_id AS parent FROM ssh_groups g LEFT JOIN ssh_groups p ON p.id = g.parent_id ORDER BY g.sync_id",
    );
    expect(rows).toEqual([{ sync_id: "child", parent: "top" }, { sync_id: "top", parent: null }]);
  });

  it("keeps unchanged forwards and rewrites changed ones with one creation time", async () => {
    const id = await page.store.saveHost(hostInput());
    for (const port of [8080, 8081]) {
      await page.store.savePortForward({ host_id: id, kind: "local", bind_host: "127.0.0.1", bind_port: port, target_host: "db", target_port: 5432, enabled: true });
    }
    const syncId = syncIdOf("ssh_hosts", id);
    const forwards = () => page.bridge.rows("SELECT bind_port, created_at FROM ssh_port_forwards ORDER BY id");
    const before = forwards();
    at("2026-01-05T00:00:00.000Z");
    const local = (await page.snapshot.buildLocalSnapshot()).doc.hosts[syncId];
    await applyRemote(remoteDoc({ hosts: { [syncId]: { ...local, label: "renamed", updated_at: LATER } } }));
    expect(forwards()).toEqual(before);
    const changed = [{ ...local.forwards[0], bind_port: 9000 }];
    await applyRemote(remoteDoc({ hosts: { [syncId]: { ...local, forwards: changed, updated_at: "2026-03-01T00:00:00.000Z" } } }));
    expect(forwards()).toEqual([{ bind_port: 9000, created_at: "2026-01-05T00:00:00.000Z" }]);
  });

  it("applies an id named __proto__ like any other", async () => {
    await applyRemote(remoteDoc({ hosts: { ["__proto__"]: hostEntry({ label: "odd" }) } }));
    expect(hostRow("__proto__").label).toBe("odd");
    const snap = await page.snapshot.buildLocalSnapshot();
    expect(Object.keys(snap.doc.hosts)).toEqual(["__proto__"]);
  });
});

describe("edits made while a cycle waits", () => {
  it.each([
    ["an edit beats the merged update", LATER, false],
    ["an edit beats the merged deletion", null, false],
    ["a deletion beats the merged update", LATER, true],
  ])("%s", async (_what, remoteEditAt, userDeletes) => {
    const id = await page.store.saveHost(hostInput({ label: "before" }));
    const syncId = syncIdOf("ssh_hosts", id);
    const remote =
      remoteEditAt === null
        ? remoteDoc({ tombstones: { [`host:${syncId}`]: LATER } })
        : remoteDoc({ hosts: { [syncId]: hostEntry({ label: "remote", updated_at: remoteEditAt }) } });
    at("2026-01-10T00:00:00.000Z");
    await applyRemote(remote, async () => {
      if (userDeletes) await page.store.deleteHost(id);
      else await page.store.saveHost(hostInput({ id, label: "user" }));
    });
    const rows = page.bridge.rows("SELECT label FROM ssh_hosts");
    expect(rows).toEqual(userDeletes ? [] : [{ label: "user" }]);
    if (userDeletes) expect(page.bridge.rows("SELECT kind FROM sync_tombstones")).toEqual([{ kind: "host" }]);
  });

  it("keeps a tombstone recorded during the cycle and drops only the snapshot's that the merge revived", async () => {
    const keep = await page.store.saveHost(hostInput({ label: "keep" }));
    const revived = await page.store.saveHost(hostInput({ label: "revived" }));
    const revivedSync = syncIdOf("ssh_hosts", revived);
    const revivedEntry = (await page.snapshot.buildLocalSnapshot()).doc.hosts[revivedSync];
    await page.store.deleteHost(revived);
    const remote = remoteDoc({ hosts: { [revivedSync]: { ...revivedEntry, updated_at: LATER } } });
    const keepSync = syncIdOf("ssh_hosts", keep);
    await applyRemote(remote, () => page.store.deleteHost(keep));
    expect(page.bridge.rows("SELECT kind, sync_id FROM sync_tombstones")).toEqual([{ kind: "host", sync_id: keepSync }]);
    expect(page.bridge.rows("SELECT label FROM ssh_hosts")).toEqual([{ label: "revived" }]);
  });
});

describe("documents", () => {
  it("an empty database and no remote document merge to the empty document", async () => {
    const { merged, changed } = await applyRemote(emptySyncDocument());
    expect([canonicalJson(merged), changed]).toEqual([canonicalJson(emptySyncDocument()), false]);
  });
});

describe("an address book larger than a statement or a page holds", () => {
  // Past one page of rows per read, and past one batch of rows per statement for each kind of row.
  const HOSTS = PAGE_ROWS + 321;
  const GROUPS = PAGE_ROWS + 45;
  const TOMBSTONES = Math.floor(MOST_VALUES_PER_STATEMENT / 3) + 10;
  const groupId = (g: number) => `g${g}`;
  const forwardsOf = (i: number) =>
    i % 3 === 0
      ? [
          { kind: "local" as const, bind_host: "127.0.0.1", bind_port: 1000 + i, target_host: "db", target_port: 5432, enabled: true },
          { kind: "dynamic" as const, bind_host: "127.0.0.1", bind_port: 30000 + i, target_host: null, target_port: null, enabled: false },
        ]
      : [];

  function bigRemote(): SyncDocument {
    const groups: Record<string, ReturnType<typeof groupEntry>> = {};
    // Children come before their parents in the document.
    for (let g = GROUPS - 1; g >= 0; g--) groups[groupId(g)] = groupEntry({ label: `team ${g}`, parent: g === 0 ? null : groupId((g - 1) >> 1) });
    const hosts: Record<string, ReturnType<typeof hostEntry>> = {};
    for (let i = 0; i < HOSTS; i++) {
      hosts[`h${i}`] = hostEntry({ label: `web ${i}`, hostname: `web${i}.test`, port: 22 + (i % 7), group: groupId(i % GROUPS), forwards: forwardsOf(i) });
    }
    const tombstones: Record<string, string> = {};
    for (let t = 0; t < TOMBSTONES; t++) tombstones[`host:dead${t}`] = T0;
    return remoteDoc({ groups, hosts, tombstones });
  }

  it("lands every host, group, parent, forward and tombstone, and reads them all back into the snapshot", async () => {
    const remote = bigRemote();
    expect((await applyRemote(remote)).changed).toBe(true);
    const hosts = page.bridge.rows<{ sync_id: string; label: string; port: number; group: string }>(
      "SELECT h.sync_id, h.label, h.port, g.sync_id AS 'group' FROM ssh_hosts h JOIN ssh_groups g ON g.id = h.group_id",
    );
    expect(hosts.length).toBe(HOSTS);
    for (const h of hosts) expect([h.label, h.port, h.group]).toEqual([remote.hosts[h.sync_id].label, remote.hosts[h.sync_id].port, remote.hosts[h.sync_id].group]);
    const parents = page.bridge.rows<{ sync_id: string; parent: string | null }>(
      "SELECT g.sync_id, p.sync_id AS parent FROM ssh_groups g LEFT JOIN ssh_groups p ON p.id = g.parent_id",
    );
    expect(Object.fromEntries(parents.map((g) => [g.sync_id, g.parent]))).toEqual(
      Object.fromEntries(Object.entries(remote.groups).map(([id, g]) => [id, g.parent])),
    );
    expect(page.bridge.rows("SELECT count(*) AS n FROM sync_tombstones")[0].n).toBe(TOMBSTONES);

    // Read back a page at a time, the snapshot is the remote document itself.
    const snap = await page.snapshot.buildLocalSnapshot();
    expect(canonicalJson(snap.doc)).toBe(canonicalJson(remote));
    page.bridge.statements = [];
    expect(await page.apply.applyMergedDocument(await page.merge.mergeDocuments(snap.doc, remote), snap)).toBe(false);
    expect(writes()).toEqual([]);
  });

  it("updates only rows nobody edited meanwhile, and replaces only the forwards that changed", async () => {
    await applyRemote(bigRemote());
    const snap = await page.snapshot.buildLocalSnapshot();
    const edited = remoteDoc({ groups: snap.doc.groups, hosts: {} , tombstones: snap.doc.tombstones });
    for (const [id, h] of Object.entries(snap.doc.hosts)) {
      const i = Number(id.slice(1));
      edited.hosts[id] = { ...h, label: `renamed ${i}`, updated_at: LATER, forwards: i % 6 === 0 ? [] : h.forwards };
    }
    const forwardTimes = () =>
      new Map(page.bridge.rows<{ sync_id: string; created_at: string }>(
        "SELECT h.sync_id, f.created_at FROM ssh_port_forwards f JOIN ssh_hosts h ON h.id = f.host_id").map((r) => [r.sync_id, r.created_at]));
    const before = forwardTimes();
    // The user renames one host while the cycle waits.
    page.bridge.db.exec("UPDATE ssh_hosts SET label = 'mine', updated_at = '2026-03-01T00:00:00.000Z' WHERE sync_id = 'h5'");
    at("2026-02-02T00:00:00.000Z");
    expect(await page.apply.applyMergedDocument(edited, snap)).toBe(true);
    const labels = new Map(page.bridge.rows<{ sync_id: string; label: string }>("SELECT sync_id, label FROM ssh_hosts").map((r) => [r.sync_id, r.label]));
    expect(labels.get("h5")).toBe("mine");
    expect(labels.get(`h${HOSTS - 1}`)).toBe(`renamed ${HOSTS - 1}`);
    expect([...labels.values()].filter((l) => l.startsWith("renamed")).length).toBe(HOSTS - 1);
    const after = forwardTimes();
    // Hosts 6k lost their forwards; 6k+3 kept theirs untouched.
    expect(after.has("h6")).toBe(false);
    expect(after.get("h9")).toBe(before.get("h9"));
    expect(after.size).toBe([...before.keys()].filter((id) => Number(id.slice(1)) % 6 !== 0).length);
  });

  it("deletes the hosts and tombstones the merge dropped, with the hosts' forwards, but not a host edited meanwhile", async () => {
    await applyRemote(bigRemote());
    const snap = await page.snapshot.buildLocalSnapshot();
    page.bridge.db.exec("UPDATE ssh_hosts SET updated_at = '2026-03-01T00:00:00.000Z' WHERE sync_id = 'h3'");
    // The merge also dropped every tombstone but one.
    const merged = remoteDoc({ groups: snap.doc.groups, tombstones: { "host:dead7": T0 } });
    expect(await page.apply.applyMergedDocument(merged, snap)).toBe(true);
    expect(page.bridge.rows("SELECT sync_id FROM ssh_hosts")).toEqual([{ sync_id: "h3" }]);
    expect(page.bridge.rows("SELECT kind, sync_id FROM sync_tombstones")).toEqual([{ kind: "host", sync_id: "dead7" }]);
    expect(page.bridge.rows<{ n: number }>("SELECT count(*) AS n FROM ssh_port_forwards")[0].n).toBe(2);
  });
});
