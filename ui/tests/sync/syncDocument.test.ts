import { describe, expect, it } from "vitest";
import { canonicalJson, canonicalJsonInSlices, sameCanonicalJsonInSlices } from "../../src/sync/canonicalJson";
import {
  LONE_SURROGATE,
  MOST_ENTRIES,
  MOST_FIELD_CHARS,
  MOST_FORWARDS,
  MOST_ID_CHARS,
  MOST_KEY_CHARS,
  MOST_SECRET_CHARS,
  NEWER_FORMAT,
  NOT_JSON,
  NUL_CHARACTER,
  invalidAt,
  parseRemoteDocument,
  refusedTextAt,
  tooLongAt,
} from "../../src/sync/remoteDocument";
import { emptySyncDocument } from "../../src/sync/syncDocument";
import { groupEntry, hostEntry, keyEntry } from "../support/syncEntries";

describe("canonicalJson", () => {
  it.each([
    [{ b: 1, a: [3, { d: null, c: "x" }] }, '{"a":[3,{"c":"x","d":null}],"b":1}'],
    [{ z: undefined, y: true }, '{"y":true,"z":null}'],
    [[undefined, "é"], '[null,"é"]'],
    [{ B: 1, a: 2, _: 3 }, '{"B":1,"_":3,"a":2}'],
    [null, "null"],
    ["a\"b", '"a\\"b"'],
  ])("%j -> %s", (value, text) => {
    expect(canonicalJson(value)).toBe(text);
  });

  it("writes members of objects without a prototype", () => {
    const doc = emptySyncDocument();
    doc.hosts["__proto__"] = hostEntry();
    expect(canonicalJson(doc)).toContain('"hosts":{"__proto__":{');
  });
});

describe("canonicalJsonInSlices", () => {
  it("writes the same text as canonicalJson, for a document large enough to be written in several slices", async () => {
    const doc = emptySyncDocument();
    for (let i = 0; i < 20_000; i++) doc.hosts[`h${(i * 7919) % 20_000}`] = hostEntry({ label: `web ${i}` });
    doc.groups.g = groupEntry();
    doc.tombstones["host:gone"] = "2026-01-01T00:00:00.000Z";
    expect(await canonicalJsonInSlices(doc)).toBe(canonicalJson(doc));
    expect(await canonicalJsonInSlices(emptySyncDocument())).toBe(canonicalJson(emptySyncDocument()));
  });
});

describe("sameCanonicalJsonInSlices", () => {
  function bigDocument() {
    const doc = emptySyncDocument();
    for (let i = 0; i < 5_000; i++) doc.hosts[`h${i}`] = hostEntry({ label: `web ${i}` });
    doc.groups.g = groupEntry();
    doc.tombstones["host:gone"] = "2026-01-01T00:00:00.000Z";
    return doc;
  }
  const copyOf = (doc: ReturnType<typeof bigDocument>) => JSON.parse(canonicalJson(doc)) as typeof doc;

  it.each([
    ["a copy", true, () => {}],
    ["members met in another order", true, (doc) => {
      const host = doc.hosts.h0;
      delete doc.hosts.h0;
      doc.hosts.h0 = Object.fromEntries(Object.entries(host).reverse()) as typeof host;
    }],
    ["one field of the last host", false, (doc) => (doc.hosts.h4999 = { ...doc.hosts.h4999, port: 2222 })],
    ["a forward of one host", false, (doc) => (doc.hosts.h7 = { ...doc.hosts.h7, forwards: [{ kind: "dynamic", bind_host: "127.0.0.1", bind_port: 1080, target_host: null, target_port: null, enabled: true }] })],
    ["a host more", false, (doc) => (doc.hosts.extra = hostEntry())],
    ["a host fewer", false, (doc) => delete doc.hosts.h3],
    ["a host under another id", false, (doc) => {
      doc.hosts.other = doc.hosts.h3;
      delete doc.hosts.h3;
    }],
    ["a tombstone's time", false, (doc) => (doc.tombstones["host:gone"] = "2026-02-01T00:00:00.000Z")],
    ["no tombstones", false, (doc) => (doc.tombstones = emptySyncDocument().tombstones)],
  ] as [string, boolean, (doc: ReturnType<typeof bigDocument>) => void][])(
    "%s: the same text is %s",
    async (_what, same, change) => {
      const doc = bigDocument();
      const other = copyOf(doc);
      change(other);
      expect(await sameCanonicalJsonInSlices(doc, other)).toBe(same);
      expect(await sameCanonicalJsonInSlices(other, doc)).toBe(same);
      expect(canonicalJson(doc) === canonicalJson(other)).toBe(same);
    },
  );
});

describe("parseRemoteDocument", () => {
  it("reads null as an empty document and drops unknown members", async () => {
    expect(canonicalJson(await parseRemoteDocument("null"))).toBe(canonicalJson(emptySyncDocument()));
    expect(canonicalJson(await parseRemoteDocument('{"format":1,"extra":5,"hosts":null}'))).toBe(canonicalJson(emptySyncDocument()));
  });

  it.each([
    ["not json", NOT_JSON],
    ['{"format":2}', NEWER_FORMAT],
    ["[]", invalidAt("(document)")],
    ['{"hosts":[]}', invalidAt("hosts")],
    ['{"hosts":{"h1":5}}', invalidAt("hosts.h1")],
    ['{"tombstones":{"host:h1":7}}', invalidAt("tombstones.host:h1")],
  ])("%s fails with %s", async (text, message) => {
    await expect(parseRemoteDocument(text)).rejects.toThrow(message);
  });

  it.each([
    ["port", "22"],
    ["auth_method", "telnet"],
    ["has_password", 1],
    ["label", null],
    ["forwards", {}],
    ["updated_at", 5],
  ])("checks host field %s", async (field, value) => {
    const text = JSON.stringify({ hosts: { h1: { ...hostEntry(), [field]: value } } });
    await expect(parseRemoteDocument(text)).rejects.toThrow(invalidAt(`hosts.h1.${field}`));
  });

  it("checks forwards, groups and keys down to the field", async () => {
    const forward = { kind: "local", bind_host: "127.0.0.1", bind_port: "80", target_host: null, target_port: null, enabled: true };
    await expect(parseRemoteDocument(JSON.stringify({ hosts: { h1: hostEntry({ forwards: [forward as never] }) } }))).rejects.toThrow(
      invalidAt("hosts.h1.forwards[0].bind_port"),
    );
    await expect(parseRemoteDocument('{"groups":{"g":{"label":"x","parent":3,"hidden":false,"created_at":"","updated_at":""}}}')).rejects.toThrow(
      invalidAt("groups.g.parent"),
    );
    await expect(parseRemoteDocument('{"keys":{"k":{"label":"x","has_passphrase":false,"created_at":"","updated_at":"","private_key":[]}}}')).rejects.toThrow(
      invalidAt("keys.k.private_key"),
    );
  });

  const forward = { kind: "local", bind_host: "127.0.0.1", bind_port: 80, target_host: "db", target_port: 5432, enabled: true };
  it.each<[string, (n: number) => object, number, string]>([
    ["a host label", (n) => ({ hosts: { h: hostEntry({ label: "x".repeat(n) }) } }), MOST_FIELD_CHARS, "hosts.h.label"],
    ["a host name", (n) => ({ hosts: { h: hostEntry({ hostname: "x".repeat(n) }) } }), MOST_FIELD_CHARS, "hosts.h.hostname"],
    ["a password", (n) => ({ hosts: { h: hostEntry({ has_password: true, password: "x".repeat(n) }) } }), MOST_SECRET_CHARS, "hosts.h.password"],
    ["a private key", (n) => ({ keys: { k: keyEntry({ private_key: "x".repeat(n) }) } }), MOST_KEY_CHARS, "keys.k.private_key"],
    ["a group label", (n) => ({ groups: { g: groupEntry({ label: "x".repeat(n) }) } }), MOST_FIELD_CHARS, "groups.g.label"],
    ["a host's forwards", (n) => ({ hosts: { h: hostEntry({ forwards: Array(n).fill(forward) }) } }), MOST_FORWARDS, "hosts.h.forwards"],
    ["an id", (n) => ({ hosts: { ["i".repeat(n)]: hostEntry() } }), MOST_ID_CHARS, "hosts (an id)"],
  ])("takes %s at its bound and refuses one past it, naming where", async (_what, docOf, most, path) => {
    await expect(parseRemoteDocument(JSON.stringify(docOf(most)))).resolves.toBeDefined();
    await expect(parseRemoteDocument(JSON.stringify(docOf(most + 1)))).rejects.toThrow(tooLongAt(path, most));
  });

  // Such a text could never reach the backend's storage: every later cycle
  // would fail while the document stays on the server.
  it.each<[string, object, string, string]>([
    ["a lone high surrogate in a host label", { hosts: { h: hostEntry({ label: "web\ud800" }) } }, "hosts.h.label", LONE_SURROGATE],
    ["a lone low surrogate in a group label", { groups: { g: groupEntry({ label: "\udc00x" }) } }, "groups.g.label", LONE_SURROGATE],
    ["a NUL in a password", { hosts: { h: hostEntry({ has_password: true, password: "pa\0ss" }) } }, "hosts.h.password", NUL_CHARACTER],
    ["a NUL in a private key", { keys: { k: keyEntry({ private_key: "key\0" }) } }, "keys.k.private_key", NUL_CHARACTER],
    ["a NUL in a forward's bind host", { hosts: { h: hostEntry({ forwards: [{ ...forward, bind_host: "\0" } as never] }) } }, "hosts.h.forwards[0].bind_host", NUL_CHARACTER],
    ["a NUL in a host id", { hosts: { "h\0": hostEntry() } }, "hosts (an id)", NUL_CHARACTER],
    ["a lone surrogate in a tombstone name", { tombstones: { "host:\ud83d": "2026-01-01T00:00:00.000Z" } }, "tombstones (an id)", LONE_SURROGATE],
    ["a NUL in a tombstone time", { tombstones: { "host:h": "2026\0" } }, "tombstones.host:h", NUL_CHARACTER],
  ])("refuses %s, naming where", async (_what, doc, path, what) => {
    await expect(parseRemoteDocument(JSON.stringify(doc))).rejects.toThrow(refusedTextAt(path, what));
  });

  it("takes text beyond the first plane, whose surrogates come in pairs", async () => {
    const doc = await parseRemoteDocument(JSON.stringify({ hosts: { "h😀": hostEntry({ label: "🖥️ web 𝔸" }) } }));
    expect(doc.hosts["h😀"].label).toBe("🖥️ web 𝔸");
  });

  it("takes as many entries as its bound and refuses a document with more, naming the member", async () => {
    const tombstones = (n: number) => {
      const out: Record<string, string> = {};
      for (let i = 0; i < n; i++) out[`host:${i}`] = "t";
      return JSON.stringify({ tombstones: out });
    };
    await expect(parseRemoteDocument(tombstones(MOST_ENTRIES))).resolves.toBeDefined();
    await expect(parseRemoteDocument(tombstones(MOST_ENTRIES + 1))).rejects.toThrow(
      tooLongAt("tombstones", MOST_ENTRIES) + " entries",
    );
  }, 120_000);

  it("keeps an id named __proto__ as an ordinary entry and reads no inherited member", async () => {
    const text = `{"hosts":{"__proto__":${JSON.stringify(hostEntry({ label: "odd" }))}},"groups":{}}`;
    const doc = await parseRemoteDocument(text);
    expect(Object.keys(doc.hosts)).toEqual(["__proto__"]);
    expect(doc.hosts["__proto__"].label).toBe("odd");
    expect(Object.getPrototypeOf(doc.hosts)).toBeNull();
    expect(doc.groups["toString"]).toBeUndefined();
  });

  it("reads absent nullable fields as null", async () => {
    const { password: _p, host_fp_sha256: _f, ...rest } = hostEntry();
    const doc = await parseRemoteDocument(JSON.stringify({ hosts: { h1: rest } }));
    expect(doc.hosts.h1).toEqual(hostEntry());
  });

  it("reads a document of many slices whole, and still names a bad field in its last entry", async () => {
    const doc = emptySyncDocument();
    for (let i = 0; i < 20_000; i++) doc.hosts[`h${i}`] = hostEntry({ label: `web ${i}`, group: `g${i % 50}` });
    for (let i = 0; i < 50; i++) doc.groups[`g${i}`] = groupEntry({ label: `group ${i}` });
    expect(canonicalJson(await parseRemoteDocument(JSON.stringify(doc)))).toBe(canonicalJson(doc));
    doc.tombstones["host:gone"] = 7 as never;
    await expect(parseRemoteDocument(JSON.stringify(doc))).rejects.toThrow(invalidAt("tombstones.host:gone"));
  });
});
