import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell } from "../support/fakeShell";
import { SqliteBridge, TEST_DB_URL } from "../support/sqliteBridge";

let fake: FakeShell;
let bridge: SqliteBridge;
let nextTab: number;
let opener: typeof import("../../src/app/openSavedWorkspace");
let book: typeof import("../../src/data/addressBookStore");
let toasts: typeof import("../../src/stores/toasts");
let registry: typeof import("../../src/layout/workspaceRegistry");
let tree: typeof import("../../src/layout/tree");

beforeEach(async () => {
  vi.resetModules();
  nextTab = 200;
  bridge = await SqliteBridge.open();
  fake = new FakeShell();
  fake.sql = bridge.asSql();
  fake.reply("get_db_url", TEST_DB_URL);
  fake.on("spawn_tab", () => ++nextTab);
  fake.on("connect_ssh_host", () => ++nextTab);
  (await import("../../src/shell")).setShell(fake.asShell());
  await (await import("../../src/data/db")).openDb();
  opener = await import("../../src/app/openSavedWorkspace");
  book = await import("../../src/data/addressBookStore");
  toasts = await import("../../src/stores/toasts");
  registry = await import("../../src/layout/workspaceRegistry");
  tree = await import("../../src/layout/tree");
});

function saveTree(root: unknown): number {
  bridge.rows("INSERT INTO saved_workspaces (label, tree_json, created_at, updated_at) VALUES ($1, $2, $3, $3)", [
    "remote",
    JSON.stringify({ v: 1, root }),
    "2026-01-01T00:00:00.000Z",
  ]);
  return Number(bridge.rows<{ id: number }>("SELECT max(id) AS id FROM saved_workspaces")[0].id);
}

const sshLeaf = (hostId: number, hostLabel = "box") => ({
  kind: "leaf",
  origin: { kind: "ssh", title: hostLabel, hostId, hostLabel, disableSftp: true },
});
const localLeaf = { kind: "leaf", origin: { kind: "terminal", title: "Terminal" }, cwd: "/tmp" };
const split = (a: unknown, b: unknown) => ({ kind: "split", dir: "h", ratio: 0.5, a, b });

async function saveHost(fields: Record<string, unknown> = {}): Promise<number> {
  return book.saveHost({
    label: "box",
    hostname: "box.example",
    port: 22,
    username: "ada",
    auth_method: "agent",
    has_password: false,
    disable_sftp: true,
    disable_ssh: true,
    ...fields,
  });
}

describe("SSH panes of a saved workspace", () => {
  it("connect their host again with both disable flags off and keep their saved origin", async () => {
    const host = await saveHost();
    const tab = await opener.openSavedWorkspace(saveTree(split(localLeaf, sshLeaf(host))));
    const config = (fake.callsOf("connect_ssh_host")[0].args.args as { config: Record<string, unknown> }).config;
    expect(config).toMatchObject({ host_id: host, auth: { kind: "agent" }, disable_sftp: false, disable_ssh: false });
    const panes = tree.leaves(registry.getWorkspace(tab!)!.root);
    expect(panes.map((p) => [p.tabId, p.origin.kind])).toEqual([
      [201, "terminal"],
      [202, "ssh"],
    ]);
    expect(panes[1].origin).toMatchObject({ hostId: host, hostLabel: "box" });
  });

  it("a deleted host gives a local shell in its place and says so", async () => {
    const tab = await opener.openSavedWorkspace(saveTree(sshLeaf(99, "gone-box")));
    expect(fake.callsOf("connect_ssh_host")).toEqual([]);
    expect(fake.callsOf("spawn_tab")).toHaveLength(1);
    expect(tree.leaves(registry.getWorkspace(tab!)!.root)[0].origin.kind).toBe("terminal");
    expect(toasts.toastQueue.value.at(-1)).toMatchObject({
      kind: "error",
      host: "gone-box",
      title: "Host no longer exists",
      detail: '"gone-box" was removed — opened a local shell in its place.',
    });
  });

  it("a restore failing on its third pane closes the two already opened", async () => {
    const host = await saveHost({ auth_method: "key" });
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const tab = await opener.openSavedWorkspace(saveTree(split(split(localLeaf, localLeaf), sshLeaf(host))));
    expect(tab).toBeNull();
    expect(fake.callsOf("close_tab").map((c) => c.args.tabId)).toEqual([201, 202]);
    expect(errors).toHaveBeenCalledWith("workspace restore failed:", expect.anything());
    expect(toasts.toastQueue.value.at(-1)).toMatchObject({
      host: "Workspace",
      title: "Could not open workspace",
      detail: "Host configured for key auth but no key is linked.",
    });
  });
});
