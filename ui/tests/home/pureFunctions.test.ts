import { describe, expect, it } from "vitest";
import type { GroupRecord, HostRecord } from "../../src/data/addressBookRecords";
import { buildGroupTree, groupDescendants, groupOptions, hiddenGroupIds, type GroupNode } from "../../src/views/home/groupTree";
import {
  blankForward,
  forwardInput,
  forwardSummary,
  hostFormSummary,
  hostSnapshot,
  isValidPort,
  newHostForm,
  passwordPlan,
  portFromText,
  validateHostForm,
  type EditableForward,
  type HostForm,
} from "../../src/views/home/hostForm";
import { authDescription, deleteHostMessage, hostKeySignature } from "../../src/views/home/hostInfo";
import { classifyKeyFile, keySavePlan, labelFromFileName, publicKeyPreview, validateKeyForm } from "../../src/views/home/keyForm";
import { newPinError } from "../../src/views/home/hidePin";
import { readSidebarPct, sidebarPctAt, storeSidebarPct } from "../../src/views/home/sidebarWidth";

const T = "2026-01-01T00:00:00.000Z";

function g(id: number, parent_id: number | null, label = `g${id}`, hidden = false): GroupRecord {
  return { id, label, parent_id, open: false, hidden, created_at: T, updated_at: T };
}

/** A tree as nested [id, children] pairs. */
type Shape = [number, Shape[]];
const shape = (nodes: GroupNode[]): Shape[] => nodes.map((n) => [n.group.id, shape(n.children)]);

function host(over: Partial<HostRecord> = {}): HostRecord {
  return {
    id: 1, label: "web", hostname: "web.example", port: 22, username: "ann", auth_method: "agent", has_password: false,
    key_id: null, key_label: null, host_fp_sha256: null, host_key_alg: null, group_id: null, broken: false,
    disable_sftp: false, disable_ssh: false, created_at: T, updated_at: T, ...over,
  };
}

describe("the group tree functions", () => {
  it.each<[string, GroupRecord[], Shape[]]>([
    ["nests children in input order", [g(1, null), g(2, 1), g(3, 1), g(4, 2)], [[1, [[2, [[4, []]]], [3, []]]]]],
    ["puts a group with a missing parent at the top", [g(1, null), g(2, 99)], [[1, []], [2, []]]],
    ["puts a group that is its own parent at the top", [g(1, 1)], [[1, []]]],
    ["keeps both groups of a two-group cycle, at the top", [g(1, 2), g(2, 1)], [[1, []], [2, []]]],
    ["keeps a three-group cycle and the group hanging off it", [g(1, 3), g(2, 1), g(3, 2), g(4, 2)], [[1, []], [2, [[4, []]]], [3, []]]],
  ])("buildGroupTree %s", (_what, groups, expected) => {
    expect(shape(buildGroupTree(groups))).toEqual(expected);
  });

  it.each<[string, GroupRecord[], number, number[]]>([
    ["a leaf is only itself", [g(1, null), g(2, 1)], 2, [2]],
    ["a parent has every group below it", [g(1, null), g(2, 1), g(3, 2), g(4, null)], 1, [1, 2, 3]],
    ["a missing id is still itself", [g(1, null)], 7, [7]],
    ["a cycle ends", [g(1, 2), g(2, 1), g(3, 2)], 1, [1, 2, 3]],
  ])("groupDescendants: %s", (_what, groups, id, expected) => {
    expect([...groupDescendants(groups, id)].sort()).toEqual(expected);
  });

  it.each<[string, GroupRecord[], number[]]>([
    ["nothing hidden", [g(1, null), g(2, 1)], []],
    ["a hidden group hides its subtree", [g(1, null, "a", true), g(2, 1), g(3, 2), g(4, null)], [1, 2, 3]],
    ["a hidden child hides only below it", [g(1, null), g(2, 1, "b", true), g(3, 2)], [2, 3]],
    ["a cycle without a hidden group ends", [g(1, 2), g(2, 1)], []],
    ["a cycle through a hidden group hides the cycle", [g(1, 2, "a", true), g(2, 1)], [1, 2]],
  ])("hiddenGroupIds: %s", (_what, groups, expected) => {
    expect([...hiddenGroupIds(groups)].sort()).toEqual(expected);
  });

  it("groupOptions lists every group depth first, indented per level, hidden ones included", () => {
    const groups = [g(1, null, "Work"), g(2, 1, "Db", true), g(3, 2, "Replica"), g(4, null, "Home"), g(5, 6, "Loop"), g(6, 5, "Pool")];
    expect(groupOptions(groups)).toEqual([
      { value: "1", label: "Work" },
      { value: "2", label: "— Db" },
      { value: "3", label: "— — Replica" },
      { value: "4", label: "Home" },
      { value: "5", label: "Loop" },
      { value: "6", label: "Pool" },
    ]);
  });

  it("walks a chain of 20,000 groups and a long tail into a loop without running out of stack", () => {
    const depth = 20_000;
    const chain = Array.from({ length: depth }, (_, i) => g(i + 1, i === 0 ? null : i, `c${i + 1}`, i === 0));
    const loop = [g(-1, -2), g(-2, -1), ...Array.from({ length: 100 }, (_, i) => g(-3 - i, i === 0 ? -1 : -2 - i))];
    const groups = [...chain, ...loop];
    const tree = buildGroupTree(groups);
    expect(tree.map((n) => n.group.id)).toEqual([1, -1, -2]);
    let bottom = tree[0];
    for (let level = 1; level < depth; level++) bottom = bottom.children[0];
    expect(bottom.group.id).toBe(depth);
    expect(hiddenGroupIds(groups).size).toBe(depth);
    const options = groupOptions(groups);
    expect(options).toHaveLength(groups.length);
    expect(options[depth - 1].label.endsWith(`c${depth}`)).toBe(true);
    expect(options[depth - 1].label.length).toBeLessThan(100);
  });
});

describe("the host form", () => {
  const valid = (): HostForm => ({ ...newHostForm(null), label: "web", hostname: "web.example", username: "ann" });
  const fwd = (over: Partial<EditableForward>): EditableForward => ({ ...blankForward(0, 1), bind_port: 8080, target_host: "db", target_port: 5432, ...over });

  it.each<[unknown, boolean]>([
    [22, true], [1, true], [65535, true], [0, false], [65536, false], [70000, false], [22.5, false], [-1, false],
    ["", false], [null, false], [undefined, false], ["080", true],
  ])("port %j is valid: %s", (value, ok) => {
    expect(isValidPort(value)).toBe(ok);
  });

  it.each<[string, number]>([["8080", 8080], ["", 0], ["abc", 0], ["  ", 0], ["1.5", 1.5]])("port text %j stores %d", (text, n) => {
    expect(portFromText(text)).toBe(n);
  });

  it.each<[string, Partial<HostForm>, EditableForward[], object]>([
    ["a complete form", {}, [], { forwards: {} }],
    ["blank texts", { label: " ", hostname: "", username: "  " }, [], {
      label: "Label is required.", hostname: "Hostname is required.", username: "Username is required.", forwards: {},
    }],
    ["a port of 0", { port: 0 }, [], { port: "Enter a port between 1 and 65535.", forwards: {} }],
    ["a port of 70000", { port: 70000 }, [], { port: "Enter a port between 1 and 65535.", forwards: {} }],
    ["a fractional port", { port: 22.5 }, [], { port: "Enter a port between 1 and 65535.", forwards: {} }],
    ["key auth without a key", { auth_method: "key" }, [], { key: "Pick a private key (or add one from Manage keys).", forwards: {} }],
    ["forward errors by row", {}, [fwd({ _uiId: 1, bind_port: 0 }), fwd({ _uiId: 2, target_host: " " }), fwd({ _uiId: 3, target_port: 0 })], {
      forwards: { 1: { bind_port: "Port must be 1–65535." }, 2: { target_host: "Target host required." }, 3: { target_port: "Port must be 1–65535." } },
    }],
    ["a dynamic forward needs only its bind port", {}, [fwd({ _uiId: 1, kind: "dynamic", target_host: "", target_port: 0 })], { forwards: {} }],
    ["a removed forward is not checked", {}, [fwd({ _uiId: 1, bind_port: 0, _delete: true })], { forwards: {} }],
  ])("validation of %s", (_what, over, forwards, expected) => {
    expect(validateHostForm({ ...valid(), ...over }, forwards)).toEqual(expected);
  });

  it.each<[string, Partial<HostForm>, "saved" | "replace" | "empty", boolean, object]>([
    ["a new password host without a password", { auth_method: "password" }, "replace", false, { remove: false, newPassword: null, hasPassword: false }],
    ["a kept password", { auth_method: "password" }, "saved", true, { remove: false, newPassword: null, hasPassword: true }],
    ["a typed password", { auth_method: "password", password: "s3cret" }, "replace", false, { remove: false, newPassword: "s3cret", hasPassword: true }],
    ["Replace with an empty field keeps it", { auth_method: "password" }, "replace", true, { remove: false, newPassword: null, hasPassword: true }],
    ["Remove", { auth_method: "password" }, "empty", true, { remove: true, newPassword: null, hasPassword: false }],
    ["another method", { auth_method: "agent", password: "typed" }, "replace", true, { remove: false, newPassword: null, hasPassword: false }],
  ])("password plan: %s", (_what, over, mode, stored, expected) => {
    expect(passwordPlan({ ...valid(), ...over }, mode, stored ? host({ has_password: true }) : null)).toEqual(expected);
  });

  it("stores a dynamic forward without a target and an empty target as null", () => {
    const dynamic = fwd({ kind: "dynamic" });
    expect(forwardInput(dynamic, 9)).toMatchObject({ host_id: 9, target_host: null, target_port: null });
    expect(forwardInput(fwd({ target_host: "", target_port: 0 }), 9)).toMatchObject({ target_host: null, target_port: null });
    // Switching the kind keeps what was typed for the target.
    expect(dynamic).toMatchObject({ target_host: "db", target_port: 5432 });
  });

  it.each<[Partial<EditableForward>, string]>([
    [{}, "127.0.0.1:8080 → db:5432"],
    [{ bind_host: "", bind_port: 0, target_host: "", target_port: 0 }, "127.0.0.1:• → •:•"],
    [{ kind: "dynamic", bind_port: 1080 }, "SOCKS on 127.0.0.1:1080"],
  ])("forward summary %#", (over, text) => {
    expect(forwardSummary(fwd(over))).toBe(text);
  });

  it("summarises the address, and the snapshot sees removed stored rows", () => {
    expect(hostFormSummary(newHostForm(null))).toBe("Fill in a hostname to save");
    expect(hostFormSummary({ ...newHostForm(null), hostname: "h" })).toBe("you@h:22");
    const form = valid();
    const kept = fwd({ id: 4 });
    const base = hostSnapshot(form, "replace", [kept]);
    expect(hostSnapshot(form, "replace", [kept, fwd({ _delete: true })])).toBe(base);
    expect(hostSnapshot(form, "replace", [{ ...kept, _delete: true }])).not.toBe(base);
  });

  it.each<[Partial<HostRecord>, string]>([
    [{ disable_ssh: true, disable_sftp: true }, "sftp"],
    [{ disable_sftp: true }, "shell"],
    [{}, "both"],
  ])("an existing host's connection mode %#", (over, mode) => {
    expect(newHostForm(host(over)).connection_mode).toBe(mode);
  });
});

describe("the host's texts", () => {
  it.each<[Partial<HostRecord>, string]>([
    [{ auth_method: "password", has_password: true }, "password"],
    [{ auth_method: "password" }, "password (none stored)"],
    [{ auth_method: "key", key_id: 3, key_label: "laptop" }, "key: laptop"],
    [{ auth_method: "key", key_id: 3 }, "key (missing)"],
    [{}, "agent"],
  ])("authentication %#", (over, text) => {
    expect(authDescription(host(over))).toBe(text);
  });

  it("host key and delete message", () => {
    expect(hostKeySignature(host())).toBe("Not recorded yet — pinned on first connect.");
    expect(hostKeySignature(host({ host_fp_sha256: "SHA256:x" }))).toBe("SHA256:x");
    expect(hostKeySignature(host({ host_fp_sha256: "SHA256:x", host_key_alg: "ssh-ed25519" }))).toBe("ssh-ed25519 SHA256:x");
    expect(deleteHostMessage(host({ has_password: true }))).toBe("Delete “web”? This removes the saved connection and its stored password.");
    expect(deleteHostMessage(host())).toBe("Delete “web”? This removes the saved connection.");
  });
});

describe("the key form", () => {
  it.each<[string, object]>([
    ["ssh-ed25519 AAAA me@box\r\n", { publicKey: "ssh-ed25519 AAAA me@box" }],
    ["  ecdsa-sha2-nistp256 AAAA\n", { publicKey: "ecdsa-sha2-nistp256 AAAA" }],
    ["-----BEGIN OPENSSH PRIVATE KEY-----\r\nabc\r\n-----END OPENSSH PRIVATE KEY-----\r\n", {
      privateKey: "-----BEGIN OPENSSH PRIVATE KEY-----\nabc\n-----END OPENSSH PRIVATE KEY-----\n",
    }],
  ])("a file of %j", (text, expected) => {
    expect(classifyKeyFile(text)).toEqual(expected);
  });

  it.each([["id_ed25519.pub", "id_ed25519"], ["work.PEM", "work"], ["a.key", "a"], ["id_rsa", "id_rsa"], ["x.pub.bak", "x.pub.bak"]])(
    "file %s names the key %s", (name, label) => expect(labelFromFileName(name)).toBe(label));

  it("checks, plans and previews", () => {
    const form = { label: " ", privateKey: " ", passphrase: "", publicKey: "" };
    expect(validateKeyForm(form, true)).toEqual({ label: "Label is required.", privateKey: "Private key is required." });
    expect(validateKeyForm({ ...form, label: "k" }, false)).toEqual({});
    const stored = { id: 1, label: "k", has_passphrase: true, public_key: null, broken: false, created_at: T, updated_at: T };
    expect(keySavePlan({ ...form, privateKey: " KEY \n" }, "saved", stored)).toEqual({
      privateKey: "KEY", removePassphrase: false, newPassphrase: null, hasPassphrase: true,
    });
    expect(keySavePlan({ ...form, passphrase: " pp " }, "replace", null)).toMatchObject({ newPassphrase: " pp ", hasPassphrase: true });
    expect(keySavePlan(form, "empty", stored)).toMatchObject({ removePassphrase: true, hasPassphrase: false });
    expect(publicKeyPreview("x".repeat(80))).toBe("x".repeat(80));
    expect(publicKeyPreview("x".repeat(81))).toBe(`${"x".repeat(80)}…`);
  });
});

describe("PIN checks", () => {
  it.each<[string, string, string | null]>([
    ["", "", "Enter a PIN."],
    ["   ", "   ", "Enter a PIN."],
    ["1234", "1243", "PINs don't match."],
    [" 1234 ", "1234", null],
  ])("%j and %j", (pin, confirmation, error) => {
    expect(newPinError(pin, confirmation)).toBe(error);
  });
});

describe("the sidebar width", () => {
  it.each<[string | null, number]>([[null, 20], ["abc", 20], ["Infinity", 20], ["", 20], ["5", 12], ["55", 40], ["33", 33], ["25.5", 25.5]])(
    "stored %j reads as %d", (stored, pct) => {
      localStorage.clear();
      if (stored !== null) localStorage.setItem("tolmo.homeSidebarWidthPct", stored);
      expect(readSidebarPct()).toBe(pct);
    });

  it("follows the pointer within its limits and stores a whole number", () => {
    const box = { left: 100, width: 1000 };
    expect(sidebarPctAt(350, box)).toBe(25);
    expect(sidebarPctAt(0, box)).toBe(12);
    expect(sidebarPctAt(5000, box)).toBe(40);
    expect(sidebarPctAt(350, { left: 0, width: 0 })).toBeNull();
    storeSidebarPct(25.6);
    expect(localStorage.getItem("tolmo.homeSidebarWidthPct")).toBe("26");
  });
});
