import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HostInput } from "../../src/data/addressBookRecords";
import { FakeShell, flush } from "../support/fakeShell";
import { SqliteBridge, TEST_DB_URL } from "../support/sqliteBridge";
import { importTabStore } from "../support/tabStore";

type Flow = typeof import("../../src/ssh/connectHost");
type Prompts = typeof import("../../src/ssh/promptStore");
type Book = typeof import("../../src/data/addressBookStore");

let flow: Flow;
let prompts: Prompts;
let book: Book;
let fake: FakeShell;
let bridge: SqliteBridge;
let vault: Map<string, string>;
let nextTab: number;
let answerers: ReturnType<typeof setInterval>[] = [];

const encoder = new TextEncoder();
const decoder = new TextDecoder();

beforeEach(async () => {
  vi.resetModules();
  vault = new Map();
  nextTab = 40;
  bridge = await SqliteBridge.open();
  fake = new FakeShell();
  fake.sql = bridge.asSql();
  fake.reply("get_db_url", TEST_DB_URL);
  fake.on("secret_get", (args) => {
    const text = vault.get(args.key as string);
    return text === undefined ? null : Array.from(encoder.encode(text));
  });
  fake.on("secret_set", (args) => {
    vault.set(args.key as string, decoder.decode(Uint8Array.from(args.value as number[])));
    return null;
  });
  fake.on("inspect_ssh_key", (args) => ({
    valid: true,
    encrypted: String(args.privateKey).includes("ENCRYPTED"),
    error: null,
  }));
  fake.on("connect_ssh_host", () => ++nextTab);
  (await import("../../src/shell")).setShell(fake.asShell());
  await (await import("../../src/data/db")).openDb();
  flow = await import("../../src/ssh/connectHost");
  prompts = await import("../../src/ssh/promptStore");
  book = await import("../../src/data/addressBookStore");
});

afterEach(() => {
  for (const timer of answerers.splice(0)) clearInterval(timer);
});

const baseHost: HostInput = {
  label: "box",
  hostname: "box.example",
  port: 2222,
  username: "ada",
  auth_method: "agent",
  has_password: false,
  disable_sftp: false,
  disable_ssh: false,
};

async function host(fields: Partial<HostInput> = {}) {
  const id = await book.saveHost({ ...baseHost, ...fields });
  return (await book.getHost(id))!;
}

async function keyHost(opts: { privateKey?: string; passphrase?: string; label?: string } = {}) {
  const keyId = await book.saveKey({ label: opts.label ?? "laptop", has_passphrase: false });
  if (opts.privateKey !== undefined) vault.set(`key:${keyId}:private`, opts.privateKey);
  if (opts.passphrase !== undefined) vault.set(`key:${keyId}:passphrase`, opts.passphrase);
  return { keyId, host: await host({ auth_method: "key", key_id: keyId }) };
}

/** Answers the next prompt once it shows, and records what it showed. */
function answerPrompt(answer: { value: string; save: boolean } | null) {
  const shown: { title: string; hint: string | null; savable: boolean }[] = [];
  const stop: ReturnType<typeof setInterval> = setInterval(() => {
    const prompt = prompts.pendingPrompt.value;
    if (!prompt) return;
    shown.push({ title: prompt.title, hint: prompt.hint, savable: prompt.savable });
    prompt.resolve(answer);
    clearInterval(stop);
  }, 1);
  answerers.push(stop);
  return shown;
}

describe("buildAuthConfig", () => {
  it("an agent host needs no vault and no prompt", async () => {
    expect(await flow.buildAuthConfig(await host())).toEqual({ kind: "agent" });
    expect(fake.callsOf("secret_get")).toEqual([]);
  });

  it("a stored password is used without asking, whatever the row's flag says", async () => {
    const h = await host({ auth_method: "password", has_password: false });
    vault.set(`host:${h.id}:password`, "s3cret");
    expect(await flow.buildAuthConfig(h)).toEqual({ kind: "password", password: "s3cret" });
    expect(prompts.pendingPrompt.value).toBeNull();
  });

  it.each([
    ["without saving", false],
    ["saved for later", true],
  ])("a missing password is asked for, %s", async (_name, save) => {
    const h = await host({ auth_method: "password" });
    const shown = answerPrompt({ value: "typed", save });
    expect(await flow.buildAuthConfig(h)).toEqual({ kind: "password", password: "typed" });
    expect(shown).toEqual([{ title: "Enter password for box", hint: "ada@box.example", savable: true }]);
    expect(vault.get(`host:${h.id}:password`)).toBe(save ? "typed" : undefined);
    expect((await book.getHost(h.id))!.has_password).toBe(save);
  });

  it.each([
    ["a cancelled password prompt", async () => host({ auth_method: "password" }), "Connection cancelled."],
    ["a key host without a key", async () => host({ auth_method: "key" }), "Host configured for key auth but no key is linked."],
    ["a key missing from the vault", async () => (await keyHost()).host, "Private key missing from the vault — edit the key and re-paste."],
    ["a cancelled passphrase prompt", async () => (await keyHost({ privateKey: "ENCRYPTED KEY" })).host, "Connection cancelled."],
  ])("%s fails with its text", async (_name, make, text) => {
    const h = await make();
    answerPrompt(null);
    await expect(flow.buildAuthConfig(h)).rejects.toThrow(text);
  });

  it("an unencrypted key without a stored passphrase sends null and asks nothing", async () => {
    const { host: h } = await keyHost({ privateKey: "PLAIN KEY" });
    expect(await flow.buildAuthConfig(h)).toEqual({ kind: "key", private_key: "PLAIN KEY", passphrase: null });
    expect(fake.callsOf("inspect_ssh_key")[0].args).toEqual({ privateKey: "PLAIN KEY" });
  });

  it("a stored passphrase is sent without inspecting the key", async () => {
    const { host: h } = await keyHost({ privateKey: "ENCRYPTED KEY", passphrase: "pp" });
    expect(await flow.buildAuthConfig(h)).toEqual({ kind: "key", private_key: "ENCRYPTED KEY", passphrase: "pp" });
    expect(fake.callsOf("inspect_ssh_key")).toEqual([]);
  });

  it("an encrypted key asks for its passphrase by the key's label and can save it", async () => {
    const { host: h, keyId } = await keyHost({ privateKey: "ENCRYPTED KEY", label: "work" });
    const shown = answerPrompt({ value: "pp", save: true });
    expect(await flow.buildAuthConfig(h)).toEqual({ kind: "key", private_key: "ENCRYPTED KEY", passphrase: "pp" });
    expect(shown).toEqual([{ title: 'Enter passphrase for key "work"', hint: "This SSH key is password-protected.", savable: true }]);
    expect(vault.get(`key:${keyId}:passphrase`)).toBe("pp");
    expect((await book.getKey(keyId))!.has_passphrase).toBe(true);
  });

  it("a key row that is gone is named by its number", async () => {
    const { host: h, keyId } = await keyHost({ privateKey: "ENCRYPTED KEY" });
    await book.deleteKey(keyId);
    vault.set(`key:${keyId}:private`, "ENCRYPTED KEY");
    const shown = answerPrompt(null);
    await expect(flow.buildAuthConfig({ ...h, key_id: keyId })).rejects.toThrow("Connection cancelled.");
    expect(shown[0].title).toBe(`Enter passphrase for key "#${keyId}"`);
  });
});

describe("buildConnectConfig", () => {
  it("sends only the enabled forwards, in id order, with the host's own flags and fingerprint", async () => {
    const h = await host({ disable_sftp: true });
    await book.setHostFingerprint(h.id, "SHA256:abc", "ssh-ed25519");
    const forward = (kind: "local" | "remote" | "dynamic", port: number, enabled: boolean) =>
      book.savePortForward({
        host_id: h.id,
        kind,
        bind_host: "127.0.0.1",
        bind_port: port,
        target_host: kind === "dynamic" ? null : "db",
        target_port: kind === "dynamic" ? null : 5432,
        enabled,
      });
    const first = await forward("local", 15432, true);
    await forward("remote", 18080, false);
    const third = await forward("dynamic", 11080, true);
    const config = await flow.buildConnectConfig((await book.getHost(h.id))!);
    expect(config).toEqual({
      host_id: h.id,
      label: "box",
      hostname: "box.example",
      port: 2222,
      username: "ada",
      auth: { kind: "agent" },
      forwards: [
        { id: first, kind: "local", bind_host: "127.0.0.1", bind_port: 15432, target_host: "db", target_port: 5432 },
        { id: third, kind: "dynamic", bind_host: "127.0.0.1", bind_port: 11080, target_host: null, target_port: null },
      ],
      disable_sftp: true,
      disable_ssh: false,
      stored_fingerprint: "SHA256:abc",
    });
  });
});

describe("defaultConnectMode", () => {
  it.each([
    [false, false, "both"],
    [true, false, "shell"],
    [false, true, "sftp"],
    [true, true, "sftp"],
  ])("disable_sftp %s, disable_ssh %s → %s", (disable_sftp, disable_ssh, mode) => {
    expect(flow.defaultConnectMode({ disable_sftp, disable_ssh })).toBe(mode);
  });
});

describe("connectHost", () => {
  it.each([
    ["shell", { disable_sftp: false }, true],
    ["both", { disable_sftp: true }, false],
  ] as const)("mode %s sends disable_sftp %s whatever the row says, and never disable_ssh", async (mode, row, sent) => {
    const h = await host({ ...row, disable_ssh: true });
    await flow.connectHost(h, mode);
    const args = fake.callsOf("connect_ssh_host")[0].args.args as { config: { disable_sftp: boolean; disable_ssh: boolean } };
    expect(args.config.disable_sftp).toBe(sent);
    expect(args.config.disable_ssh).toBe(false);
    const tabs = (await importTabStore()).tabStoreView;
    expect(tabs.active.value).toMatchObject({ title: "box", hostId: h.id, disableSftp: sent });
  });

  it("mode sftp opens a files tab and connects no shell", async () => {
    const h = await host();
    await flow.connectHost(h, "sftp");
    expect(fake.callsOf("connect_ssh_host")).toEqual([]);
    const tabs = (await importTabStore()).tabStoreView;
    expect(tabs.active.value).toMatchObject({ title: "box", hostId: h.id });
  });

  it("a cancelled prompt opens no tab", async () => {
    const h = await host({ auth_method: "password" });
    answerPrompt(null);
    await expect(flow.connectHost(h)).rejects.toThrow("Connection cancelled.");
    expect(fake.callsOf("connect_ssh_host")).toEqual([]);
    const tabs = (await importTabStore()).tabStoreView;
    expect(tabs.terminals.value).toEqual([]);
  });
});

describe("a failed connect", () => {
  // The backend's order for a connect that fails for good: the error, then the SSH pane's exit.
  async function openBoth() {
    const h = await host();
    await flow.connectHost(h, "both");
    const tabs = await importTabStore();
    const app = await import("../../src/app/appController");
    const failed = await import("../../src/ssh/failedConnects");
    const pane = tabs.focusedTerminalId()!;
    const { leaves } = await import("../../src/layout/tree");
    const { getWorkspace } = await import("../../src/layout/workspaceRegistry");
    expect(leaves(getWorkspace(tabs.tabStoreView.activeId.value)!.root).map((l) => l.origin.kind)).toEqual(["ssh", "panel"]);
    return { h, tabs, app, failed, pane };
  }

  it("closes the files panel it opened with the shell, leaving no tab", async () => {
    const { h, tabs, app, failed, pane } = await openBoth();
    failed.noteHostConnectFailedForGood(h.id);
    app.onTerminalExit({ tab_id: pane, status: 0 });
    expect(tabs.tabStoreView.terminals.value).toEqual([]);
  });

  it("leaves the panel of a connection that came up", async () => {
    const { h, tabs, app, failed, pane } = await openBoth();
    app.onSshConnected({ tab_id: pane, host_id: h.id, host_label: h.label });
    failed.noteHostConnectFailedForGood(h.id);
    app.onTerminalExit({ tab_id: pane, status: 0 });
    expect(tabs.tabStoreView.terminals.value).toHaveLength(1);
  });
});

describe("the credential prompt", () => {
  it("holds one request; a newer one answers the older with null", async () => {
    const first = prompts.requestSecret("one", null, false);
    const second = prompts.requestSecret("two");
    expect(await first).toBeNull();
    expect(prompts.pendingPrompt.value).toMatchObject({ title: "two", savable: true });
    prompts.pendingPrompt.value!.resolve({ value: "x", save: false });
    expect(await second).toEqual({ value: "x", save: false });
    expect(prompts.pendingPrompt.value).toBeNull();
    await flush();
  });
});
