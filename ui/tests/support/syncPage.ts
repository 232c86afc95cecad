// One page's sync half for tests: its own module graph (so two pages can
// live in one test), a real SQLite with the project's migrations, an
// in-memory vault, and whatever answers the WebDAV commands.

import { vi } from "vitest";
import { FakeShell } from "./fakeShell";
import { SqliteBridge, TEST_DB_URL } from "./sqliteBridge";

export type Store = typeof import("../../src/data/addressBookStore");
export type Db = typeof import("../../src/data/db");
export type Engine = typeof import("../../src/sync/syncEngine");
export type Settings = typeof import("../../src/sync/syncSettings");
export type Snapshot = typeof import("../../src/sync/localSnapshot");
export type Apply = typeof import("../../src/sync/applyMerged");
export type Merge = typeof import("../../src/sync/merge");

export type WebdavCommand = (cmd: string, args: Record<string, unknown>) => unknown;

export interface SyncPage {
  fake: FakeShell;
  bridge: SqliteBridge;
  vault: Map<string, number[]>;
  db: Db;
  store: Store;
  engine: Engine;
  settings: Settings;
  snapshot: Snapshot;
  apply: Apply;
  merge: Merge;
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

export function vaultText(page: SyncPage, name: string): string | null {
  const bytes = page.vault.get(name);
  return bytes ? decoder.decode(Uint8Array.from(bytes)) : null;
}

export function putVaultText(page: SyncPage, name: string, text: string): void {
  page.vault.set(name, Array.from(encoder.encode(text)));
}

function serveVault(fake: FakeShell, vault: Map<string, number[]>): void {
  fake.on("secret_set", (args) => {
    vault.set(args.key as string, args.value as number[]);
    return null;
  });
  fake.on("secret_get", (args) => vault.get(args.key as string) ?? null);
  fake.on("secret_remove", (args) => {
    vault.delete(args.key as string);
    return null;
  });
}

/** A page whose modules are fresh; `webdav` answers the three sync commands. */
export async function openSyncPage(webdav: WebdavCommand, label = "main"): Promise<SyncPage> {
  vi.resetModules();
  const bridge = await SqliteBridge.open();
  const fake = new FakeShell(label);
  fake.sql = bridge.asSql();
  fake.reply("get_db_url", TEST_DB_URL);
  const vault = new Map<string, number[]>();
  serveVault(fake, vault);
  for (const cmd of ["sync_webdav_test", "sync_webdav_pull", "sync_webdav_push"]) {
    fake.on(cmd, (args) => webdav(cmd, args));
  }
  (await import("../../src/shell")).setShell(fake.asShell());
  const db = await import("../../src/data/db");
  await db.openDb();
  return {
    fake,
    bridge,
    vault,
    db,
    store: await import("../../src/data/addressBookStore"),
    engine: await import("../../src/sync/syncEngine"),
    settings: await import("../../src/sync/syncSettings"),
    snapshot: await import("../../src/sync/localSnapshot"),
    apply: await import("../../src/sync/applyMerged"),
    merge: await import("../../src/sync/merge"),
  };
}

/**
 * The server's side of the sync commands in memory: one document with an
 * ETag that changes on every write, conditional writes as WebDAV does them.
 * It stores the page's text as is; encryption is the backend's concern.
 */
export class MemoryDav {
  data: string | null = null;
  etag: string | null = null;
  private version = 0;
  pulls: (string | null)[] = [];
  pushes: (string | null)[] = [];
  /** Runs before a push is judged, e.g. another device's write landing first. */
  beforePush: (() => void) | null = null;
  /** When false the server names no ETag, as some servers do. */
  sendsEtags = true;

  write(data: string): void {
    this.data = data;
    this.version += 1;
    this.etag = `"v${this.version}"`;
  }

  readonly command: WebdavCommand = (cmd, args) => {
    if (cmd === "sync_webdav_test") return null;
    if (cmd === "sync_webdav_pull") return this.pull((args.cachedEtag as string | null) ?? null);
    if (cmd === "sync_webdav_push") return this.push(args.data as string, (args.baseEtag as string | null) ?? null);
    throw `unknown command ${cmd}`;
  };

  private pull(cached: string | null) {
    this.pulls.push(cached);
    if (this.data === null) return { not_modified: false, data: null, etag: null };
    if (cached !== null && cached === this.etag) return { not_modified: true, data: null, etag: null };
    return { not_modified: false, data: this.data, etag: this.sendsEtags ? this.etag : null };
  }

  private push(data: string, base: string | null) {
    this.pushes.push(base);
    this.beforePush?.();
    const conflict = base === null ? this.data !== null : base !== this.etag;
    if (conflict) throw "SYNC_CONFLICT";
    this.write(data);
    return this.sendsEtags ? this.etag : null;
  }
}

/** Stores enabled settings directly, as a save from the Sync section would. */
export async function enableSync(page: SyncPage, passphrase = "correct horse"): Promise<void> {
  await page.settings.storeSyncSettings({
    enabled: true,
    url: "http://127.0.0.1/sync/",
    username: "alice",
    password: "s3cret",
    passphrase,
    intervalMinutes: 5,
  });
}
