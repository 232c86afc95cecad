import { beforeEach, describe, expect, it, vi } from "vitest";
import type { HostInput } from "../../src/data/addressBookRecords";
import { FakeShell } from "../support/fakeShell";
import { SqliteBridge, TEST_DB_URL } from "../support/sqliteBridge";

type Secrets = typeof import("../../src/data/secrets");
type Store = typeof import("../../src/data/addressBookStore");
let secrets: Secrets;
let store: Store;
let fake: FakeShell;
let vault: Map<string, number[]>;

// The backend's vault as the commands show it: bytes in, bytes or null out.
function serveVault(shell: FakeShell): void {
  shell.on("secret_set", (args) => {
    vault.set(args.key as string, args.value as number[]);
    return null;
  });
  shell.on("secret_get", (args) => vault.get(args.key as string) ?? null);
  shell.on("secret_remove", (args) => {
    vault.delete(args.key as string);
    return null;
  });
}

beforeEach(async () => {
  vi.resetModules();
  vault = new Map();
  fake = new FakeShell();
  serveVault(fake);
  (await import("../../src/shell")).setShell(fake.asShell());
  secrets = await import("../../src/data/secrets");
});

describe("secret names", () => {
  it("are spelled by one builder each, ids in decimal", () => {
    expect([
      secrets.hostPasswordSecret(7),
      secrets.keyPrivateSecret(12),
      secrets.keyPassphraseSecret(12),
      secrets.hidePinSecret(),
      secrets.webdavPasswordSecret(),
      secrets.e2ePassphraseSecret(),
    ]).toEqual(["host:7:password", "key:12:private", "key:12:passphrase", "app:hide-pin", "sync:webdav:password", "sync:e2e:passphrase"]);
  });
});

describe("vault operations", () => {
  it("send UTF-8 bytes and read them back as text; never written is null, empty is empty", async () => {
    const texts = ["pässwörd ✓ 密码 🔑", "", "plain"];
    for (const [i, text] of texts.entries()) await secrets.secretSet(`n${i}`, text);
    expect(fake.callsOf("secret_set")[0].args).toEqual({ key: "n0", value: Array.from(new TextEncoder().encode(texts[0])) });
    for (const [i, text] of texts.entries()) expect(await secrets.secretGet(`n${i}`)).toBe(text);
    expect(await secrets.secretGet("never")).toBeNull();
    await secrets.secretRemove("n2");
    expect(await secrets.secretGet("n2")).toBeNull();
    expect(secrets.bytesToText([0x61, 0xff, 0x62])).toBe("a\ufffdb");
  });

  it("show the lock while the vault fails and clear it at the next answer", async () => {
    const refusal = "crypto error: platform keychain refused access";
    const calls: Array<[string, () => Promise<unknown>]> = [
      ["secret_get", () => secrets.secretGet("a")],
      ["secret_set", () => secrets.secretSet("a", "x")],
      ["secret_remove", () => secrets.secretRemove("a")],
      ["get_vault_unlock", () => secrets.openSecrets()],
    ];
    fake.reply("get_vault_unlock", { snapshot_path: "/d/tolmo.vault", was_quarantined: false });
    for (const [cmd, run] of calls) {
      const answer = fake.handlers.get(cmd)!;
      fake.fail(cmd, refusal);
      await expect(run()).rejects.toBe(refusal);
      expect(secrets.secretsLocked.value).toBe(true);
      fake.on(cmd, answer);
      await run();
      expect(secrets.secretsLocked.value).toBe(false);
    }
  });

  it("openSecrets answers whether the vault started afresh", async () => {
    for (const quarantined of [true, false]) {
      fake.reply("get_vault_unlock", { snapshot_path: "/d/tolmo.vault", was_quarantined: quarantined });
      expect(await secrets.openSecrets()).toBe(quarantined);
    }
  });
});

describe("marking lost secrets", () => {
  let bridge: SqliteBridge;

  function hostInput(over: Partial<HostInput>): HostInput {
    return {
      id: null, label: "h", hostname: "h.example", port: 22, username: "u", auth_method: "password",
      has_password: false, key_id: null, group_id: null, disable_sftp: false, disable_ssh: false, ...over,
    };
  }

  beforeEach(async () => {
    bridge = await SqliteBridge.open();
    fake.sql = bridge.asSql();
    fake.reply("get_db_url", TEST_DB_URL);
    (await import("../../src/shell")).setShell(fake.asShell());
    await (await import("../../src/data/db")).openDb();
    store = await import("../../src/data/addressBookStore");
  });

  it("marks the saved-password hosts and keys whose secret is absent, and only those", async () => {
    const lostHost = await store.saveHost(hostInput({ label: "lost", has_password: true }));
    const reentered = await store.saveHost(hostInput({ label: "re-entered", has_password: true }));
    const unsaved = await store.saveHost(hostInput({ label: "unsaved" }));
    const agent = await store.saveHost(hostInput({ label: "agent", auth_method: "agent", has_password: true }));
    const lostKey = await store.saveKey({ label: "k1", has_passphrase: false });
    const keptKey = await store.saveKey({ label: "k2", has_passphrase: true });
    await secrets.secretSet(secrets.hostPasswordSecret(reentered), "new pw");
    await secrets.secretSet(secrets.keyPrivateSecret(keptKey), "-----BEGIN OPENSSH PRIVATE KEY-----");
    const stamps = bridge.rows("SELECT id, updated_at FROM ssh_hosts UNION ALL SELECT id, updated_at FROM ssh_keys");

    // A second run (a reloaded main window) marks nothing new.
    for (let run = 0; run < 2; run++) {
      expect(await secrets.markLostSecrets()).toEqual({ hostIds: [lostHost], keyIds: [lostKey] });
      const hosts = Object.fromEntries((await store.listHosts()).map((h) => [h.id, h.broken]));
      expect(hosts).toEqual({ [lostHost]: true, [reentered]: false, [unsaved]: false, [agent]: false });
      const keys = Object.fromEntries((await store.listKeys()).map((k) => [k.id, k.broken]));
      expect(keys).toEqual({ [lostKey]: true, [keptKey]: false });
    }
    expect(bridge.rows("SELECT id, updated_at FROM ssh_hosts UNION ALL SELECT id, updated_at FROM ssh_keys")).toEqual(stamps);
  });

  it("fails as the vault fails, marking nothing", async () => {
    await store.saveHost(hostInput({ has_password: true }));
    fake.fail("secret_get", "crypto error: load_snapshot: damaged");
    await expect(secrets.markLostSecrets()).rejects.toBe("crypto error: load_snapshot: damaged");
    expect((await store.listHosts()).map((h) => h.broken)).toEqual([false]);
  });
});
