import { describe, expect, it } from "vitest";
import { canonicalJson } from "../../src/sync/canonicalJson";
import { breakGroupCycles, mergeDocuments, pickNewerEntry } from "../../src/sync/merge";
import { emptySyncDocument, type SyncDocument } from "../../src/sync/syncDocument";
import { groupEntry, hostEntry, keyEntry } from "../support/syncEntries";

const T1 = "2026-01-02T00:00:00.000Z";
const T2 = "2026-01-03T00:00:00.000Z";
const T3 = "2026-01-04T00:00:00.000Z";

function doc(parts: Partial<SyncDocument>): SyncDocument {
  const out = emptySyncDocument();
  for (const [name, map] of Object.entries(parts)) {
    if (name === "format") continue;
    Object.assign((out as unknown as Record<string, object>)[name], map);
  }
  return out;
}

describe("pickNewerEntry", () => {
  it.each([
    ["the later updated_at", hostEntry({ updated_at: T2, label: "a" }), hostEntry({ updated_at: T1, label: "z" }), "a"],
    ["the greater canonical text on equal times", hostEntry({ label: "a" }), hostEntry({ label: "b" }), "b"],
    ["the local entry when both texts are equal", hostEntry({ label: "same" }), hostEntry({ label: "same" }), "same"],
  ])("picks %s", (_what, local, remote, label) => {
    expect(pickNewerEntry(local, remote).label).toBe(label);
    if (label !== "same") expect(pickNewerEntry(remote, local).label).toBe(label);
  });
});

describe("mergeDocuments", () => {
  it.each([
    ["deleted after the edit: gone on both", T1, T2, false],
    ["edited at the deletion time: survives", T2, T2, true],
    ["edited after the deletion: survives", T3, T2, true],
  ])("host %s", async (_what, editedAt, deletedAt, survives) => {
    const local = doc({ tombstones: { "host:h1": deletedAt } });
    const remote = doc({ hosts: { h1: hostEntry({ updated_at: editedAt }) } });
    for (const merged of [await mergeDocuments(local, remote), await mergeDocuments(remote, local)]) {
      expect(Object.keys(merged.hosts)).toEqual(survives ? ["h1"] : []);
      expect(Object.keys(merged.tombstones)).toEqual(survives ? [] : ["host:h1"]);
    }
  });

  it("keeps a tombstone of an entry neither side holds, the later of two, and drops unknown kinds", async () => {
    const local = doc({ tombstones: { "key:k1": T1, "group:g1": T1, "widget:w": T1 } });
    const remote = doc({ tombstones: { "group:g1": T2 } });
    expect((await mergeDocuments(local, remote)).tombstones).toEqual(Object.assign(Object.create(null), { "key:k1": T1, "group:g1": T2 }));
  });

  it("gives both devices the same document whichever side each is", async () => {
    const a = doc({
      hosts: { h1: hostEntry({ label: "a-edit", updated_at: T2 }), h2: hostEntry({ label: "tie-a" }) },
      groups: { g1: groupEntry({ updated_at: T1 }) },
      tombstones: { "key:k1": T2 },
    });
    const b = doc({
      hosts: { h1: hostEntry({ label: "b-edit", updated_at: T1 }), h2: hostEntry({ label: "tie-b" }), h3: hostEntry() },
      keys: { k1: keyEntry({ updated_at: T1 }) },
    });
    const ab = await mergeDocuments(a, b);
    expect(canonicalJson(ab)).toBe(canonicalJson(await mergeDocuments(b, a)));
    expect([ab.hosts.h1.label, ab.hosts.h2.label, Object.keys(ab.keys).length]).toEqual(["a-edit", "tie-b", 0]);
  });

  it.each([
    [
      "a host password",
      doc({ hosts: { h1: hostEntry({ auth_method: "password", has_password: true, password: null, label: "renamed", updated_at: T2 }) } }),
      doc({ hosts: { h1: hostEntry({ auth_method: "password", has_password: true, password: "pw", updated_at: T1 }) } }),
      (m: SyncDocument) => [m.hosts.h1.label, m.hosts.h1.password],
      ["renamed", "pw"],
    ],
    [
      "a private key and passphrase",
      doc({ keys: { k1: keyEntry({ label: "renamed", private_key: null, has_passphrase: true, passphrase: null, updated_at: T2 }) } }),
      doc({ keys: { k1: keyEntry({ private_key: "PK", has_passphrase: true, passphrase: "pp", updated_at: T1 }) } }),
      (m: SyncDocument) => [m.keys.k1.label, m.keys.k1.private_key, m.keys.k1.passphrase],
      ["renamed", "PK", "pp"],
    ],
  ])("keeps %s a device that lost its vault does not know", async (_what, lost, known, read, expected) => {
    expect(read(await mergeDocuments(lost, known))).toEqual(expected);
    expect(read(await mergeDocuments(known, lost))).toEqual(expected);
  });

  it("lets a cleared password travel as has_password false", async () => {
    const cleared = doc({ hosts: { h1: hostEntry({ auth_method: "password", has_password: false, updated_at: T2 }) } });
    const old = doc({ hosts: { h1: hostEntry({ auth_method: "password", has_password: true, password: "pw", updated_at: T1 }) } });
    expect((await mergeDocuments(old, cleared)).hosts.h1).toMatchObject({ has_password: false, password: null });
  });

  it("keeps ids in the order first met: local, remote, then tombstones", async () => {
    const local = doc({ groups: { b: groupEntry(), a: groupEntry() }, tombstones: { "group:t": T1 } });
    const remote = doc({ groups: { c: groupEntry(), a: groupEntry() } });
    expect(Object.keys((await mergeDocuments(local, remote)).groups)).toEqual(["b", "a", "c"]);
  });

  it("meets an id once however many of the maps and tombstones name it, in the order first met", async () => {
    const T0 = "2026-01-01T00:00:00.000Z";
    const local = doc({ hosts: { h1: hostEntry({ updated_at: T2 }) }, tombstones: { "host:x": T1, "host:h2": T1 } });
    const remote = doc({ hosts: { h2: hostEntry({ updated_at: T0 }) }, tombstones: { "host:y": T1, "host:x": T2, "host:h2": T1 } });
    const merged = await mergeDocuments(local, remote);
    expect(Object.keys(merged.hosts)).toEqual(["h1"]);
    expect(Object.entries(merged.tombstones)).toEqual([
      ["host:h2", T1],
      ["host:x", T2],
      ["host:y", T1],
    ]);
  });
});

describe("breakGroupCycles", () => {
  it.each([
    ["a two-group loop: the first visited loses its parent", { g1: "g2", g2: "g1" }, { g1: null, g2: "g1" }],
    ["a self loop", { g1: "g1" }, { g1: null }],
    ["a chain into a loop cuts the chain's start and then a loop member", { g0: "g1", g1: "g2", g2: "g1" }, { g0: null, g1: null, g2: "g1" }],
    ["a chain's upper group cut first frees the groups below it", { g: "x", y: "c", x: "y", c: "c" }, { g: null, y: null, x: "y", c: null }],
    ["a parent that has no entry", { g1: "missing" }, { g1: "missing" }],
    ["a plain tree", { g1: null, g2: "g1", g3: "g2" }, { g1: null, g2: "g1", g3: "g2" }],
  ])("%s", (_what, parents: Record<string, string | null>, expected) => {
    const d = emptySyncDocument();
    for (const [id, parent] of Object.entries(parents)) d.groups[id] = groupEntry({ parent });
    breakGroupCycles(d);
    expect(Object.fromEntries(Object.entries(d.groups).map(([id, g]) => [id, g.parent]))).toEqual(expected);
  });
});
