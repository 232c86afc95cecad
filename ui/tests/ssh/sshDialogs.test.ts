import { mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { nextTick } from "vue";
import type { HostInput } from "../../src/data/addressBookRecords";
import { FakeShell, flush } from "../support/fakeShell";
import { SqliteBridge, TEST_DB_URL } from "../support/sqliteBridge";
import { importTabStore, type TabStore } from "../support/tabStore";

type DialogState = typeof import("../../src/ssh/sshDialogState");
type Store = TabStore;
type Book = typeof import("../../src/data/addressBookStore");

let state: DialogState;
let store: Store;
let book: Book;
let fake: FakeShell;
let bridge: SqliteBridge;
let nextTab: number;
let wrappers: { unmount(): void }[];

beforeEach(async () => {
  vi.resetModules();
  document.body.innerHTML = "";
  wrappers = [];
  nextTab = 10;
  bridge = await SqliteBridge.open();
  fake = new FakeShell();
  fake.sql = bridge.asSql();
  fake.reply("get_db_url", TEST_DB_URL);
  fake.on("connect_ssh_host", () => ++nextTab);
  fake.on("spawn_tab", () => ++nextTab);
  (await import("../../src/shell")).setShell(fake.asShell());
  await (await import("../../src/data/db")).openDb();
  state = await import("../../src/ssh/sshDialogState");
  store = await importTabStore();
  book = await import("../../src/data/addressBookStore");
});

afterEach(() => {
  for (const w of wrappers.splice(0)) w.unmount();
});

const baseHost: HostInput = {
  label: "alpha",
  hostname: "alpha.example",
  port: 22,
  username: "ada",
  auth_method: "agent",
  has_password: false,
  disable_sftp: true,
  disable_ssh: false,
};

async function saveHost(label: string, port = 22): Promise<number> {
  return book.saveHost({ ...baseHost, label, hostname: `${label}.example`, port });
}

/** An SSH tab of the host in this window, as the connect flow opens it. */
async function openShellOf(hostId: number, label: string): Promise<number> {
  const config = { host_id: hostId, label, disable_sftp: true } as Parameters<Store["openSshTab"]>[0];
  return store.openSshTab(config, 80, 24, 8, 16, hostId, label);
}

const question = (host_id: number, fingerprint: string) => ({ tab_id: 0, host_id, fingerprint, algorithm: "ssh-ed25519" });

async function mountDialogs() {
  const SshDialogs = (await import("../../src/ssh/SshDialogs.vue")).default;
  const w = mount(SshDialogs, { attachTo: document.body });
  wrappers.push(w);
  await flush();
  return w;
}

function dialog(kind: string): HTMLElement | null {
  return document.body.querySelector(`[data-ssh-dialog="${kind}"]`);
}

function fact(label: string): string | null {
  return document.body.querySelector(`[data-key-fact="${label}"]`)?.textContent ?? null;
}

function button(text: string): HTMLButtonElement {
  const found = [...document.body.querySelectorAll("button")].find((b) => b.textContent?.trim() === text);
  if (!found) throw new Error(`no button "${text}"`);
  return found as HTMLButtonElement;
}

describe("host-key questions", () => {
  it("wait one per host and show in turn, each with its own host line", async () => {
    const a = await saveHost("alpha", 2201);
    const b = await saveHost("beta", 2202);
    await openShellOf(a, "alpha");
    await openShellOf(b, "beta");
    await mountDialogs();
    state.onHostKeyFirstConnect(question(a, "SHA256:aaa"));
    state.onHostKeyFirstConnect(question(b, "SHA256:bbb"));
    await flush();
    expect(fact("Fingerprint")).toBe("SHA256:aaa");
    expect(fact("Host")).toBe("ada@alpha.example:2201");

    button("Trust this key & connect").click();
    await flush(10);
    expect(fact("Fingerprint")).toBe("SHA256:bbb");
    expect(fact("Host")).toBe("ada@beta.example:2202");
    expect(button("Cancel").disabled).toBe(false);

    button("Cancel").click();
    await flush(10);
    expect(dialog("host-key-first")).toBeNull();
    expect(fake.callsOf("ssh_confirm_host_key").map((c) => c.args)).toEqual([
      { hostId: a, accept: true, fingerprint: "SHA256:aaa" },
      { hostId: b, accept: false, fingerprint: "SHA256:bbb" },
    ]);
    expect((await book.getHost(a))!.host_fp_sha256).toBe("SHA256:aaa");
    expect((await book.getHost(b))!.host_fp_sha256).toBeNull();
  });

  it("trusting stores the fingerprint before the backend hears the answer", async () => {
    const a = await saveHost("alpha");
    await openShellOf(a, "alpha");
    let storedWhenAnswered: string | null | undefined;
    fake.on("ssh_confirm_host_key", () => {
      storedWhenAnswered = bridge.rows<{ fp: string | null }>("SELECT host_fp_sha256 AS fp FROM ssh_hosts WHERE id = $1", [a])[0].fp;
      return null;
    });
    await mountDialogs();
    state.onHostKeyFirstConnect(question(a, "SHA256:aaa"));
    await flush();
    button("Trust this key & connect").click();
    await flush(10);
    expect(storedWhenAnswered).toBe("SHA256:aaa");
  });

  it("a failed store sends no confirmation and still closes", async () => {
    const a = await saveHost("alpha");
    await openShellOf(a, "alpha");
    bridge.failOn(/UPDATE ssh_hosts SET host_fp_sha256/, "database is locked");
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    await mountDialogs();
    state.onHostKeyFirstConnect(question(a, "SHA256:aaa"));
    await flush();
    button("Trust this key & connect").click();
    await flush(10);
    expect(fake.callsOf("ssh_confirm_host_key")).toEqual([]);
    expect(errors).toHaveBeenCalledWith("host key accept failed:", expect.anything());
    expect(dialog("host-key-first")).toBeNull();
  });

  it("a newer question of the same host replaces the older one; the answer names the key shown", async () => {
    const a = await saveHost("alpha");
    await openShellOf(a, "alpha");
    await mountDialogs();
    state.onHostKeyFirstConnect(question(a, "SHA256:old"));
    state.onHostKeyFirstConnect(question(a, "SHA256:new"));
    await flush();
    expect(fact("Fingerprint")).toBe("SHA256:new");
    button("Cancel").click();
    await flush(10);
    expect(fake.callsOf("ssh_confirm_host_key")[0].args).toEqual({ hostId: a, accept: false, fingerprint: "SHA256:new" });
    expect(dialog("host-key-first")).toBeNull();
  });

  it.each([
    ["ssh:connected", (s: DialogState, host: number) => s.onHostConnected({ tab_id: 0, host_id: host, host_label: "alpha" })],
    [
      "ssh:connect_error",
      (s: DialogState, host: number) =>
        s.onConnectError({ tab_id: 0, host_id: host, host_label: "alpha", hostname: "h", message: "connect: timed out", kind: "connect" }),
    ],
  ])("close on %s for their host", async (_event, arrive) => {
    const a = await saveHost("alpha");
    const b = await saveHost("beta");
    await openShellOf(a, "alpha");
    await openShellOf(b, "beta");
    await mountDialogs();
    state.onHostKeyFirstConnect(question(a, "SHA256:aaa"));
    state.onHostKeyFirstConnect(question(b, "SHA256:bbb"));
    arrive(state, a);
    await flush();
    expect(fact("Fingerprint")).toBe("SHA256:bbb");
  });

  it("show only in a window that uses the host, and appear once its pane arrives", async () => {
    const a = await saveHost("alpha");
    const elsewhere = await saveHost("beta");
    await mountDialogs();
    state.onHostKeyFirstConnect(question(elsewhere, "SHA256:bbb"));
    state.onHostKeyFirstConnect(question(a, "SHA256:aaa"));
    await flush();
    expect(dialog("host-key-first")).toBeNull();
    await openShellOf(a, "alpha");
    await flush();
    expect(fact("Fingerprint")).toBe("SHA256:aaa");
  });

  it("a question whose tab was closed goes with it", async () => {
    const a = await saveHost("alpha");
    const tab = await openShellOf(a, "alpha");
    await mountDialogs();
    state.onHostKeyFirstConnect(question(a, "SHA256:aaa"));
    await flush();
    expect(dialog("host-key-first")).not.toBeNull();
    store.closeTab(tab);
    await flush();
    expect(dialog("host-key-first")).toBeNull();
    await openShellOf(a, "alpha");
    await flush();
    expect(dialog("host-key-first")).toBeNull();
  });
});

describe("connection errors and changed keys", () => {
  const error = (host_id: number, kind: "auth" | "connect" | "channel" | "other" = "auth") => ({
    tab_id: 0,
    host_id,
    host_label: "alpha",
    hostname: "alpha.example",
    message: "ssh error: authentication failed (check password / key / agent identities)",
    kind,
  });

  it("an error shows only in the window using the host; Close closes a window left with only Home", async () => {
    const a = await saveHost("alpha");
    await mountDialogs();
    state.onConnectError(error(a));
    await flush();
    expect(dialog("connect-error")).toBeNull();

    const tab = await openShellOf(a, "alpha");
    state.onConnectError(error(a));
    await flush();
    expect(document.body.textContent).toContain("Authentication failed");
    expect(document.body.textContent).toContain("alpha (alpha.example) rejected the credentials.");
    store.closeTab(tab);
    button("Close").click();
    await flush();
    expect(dialog("connect-error")).toBeNull();
    expect(fake.closed).toBe(1);
  });

  it("a changed key shows its warning alone, without a second error for the refused key", async () => {
    const a = await saveHost("alpha");
    await openShellOf(a, "alpha");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await mountDialogs();
    state.onHostKeyMismatch({ tab_id: 0, host_id: a, stored_fp: "SHA256:old", received_fp: "SHA256:new", algorithm: "ssh-ed25519" });
    state.onConnectError({ ...error(a, "connect"), message: "ssh error: connect: Unknown server key" });
    await flush();
    expect(dialog("host-key-mismatch")).not.toBeNull();
    expect(dialog("connect-error")).toBeNull();
    expect(warn).toHaveBeenCalled();
    expect([fact("Algorithm"), fact("Stored"), fact("Received")]).toEqual(["ssh-ed25519", "SHA256:old", "SHA256:new"]);
  });

  it("trusting a changed key forgets the stored one and opens the host again in its default mode", async () => {
    const a = await saveHost("alpha");
    await book.setHostFingerprint(a, "SHA256:old", "ssh-ed25519");
    await openShellOf(a, "alpha");
    await mountDialogs();
    state.onHostKeyMismatch({ tab_id: 0, host_id: a, stored_fp: "SHA256:old", received_fp: "SHA256:new", algorithm: "ssh-ed25519" });
    await flush();
    button("Trust new key & reconnect").click();
    await flush(20);
    expect(dialog("host-key-mismatch")).toBeNull();
    expect((await book.getHost(a))!.host_fp_sha256).toBeNull();
    const config = (fake.callsOf("connect_ssh_host").at(-1)!.args.args as { config: Record<string, unknown> }).config;
    expect(config).toMatchObject({ host_id: a, stored_fingerprint: null, disable_sftp: true });
  });

  it("cancelling a changed-key warning leaves the stored key", async () => {
    const a = await saveHost("alpha");
    await book.setHostFingerprint(a, "SHA256:old", "ssh-ed25519");
    await openShellOf(a, "alpha");
    await mountDialogs();
    state.onHostKeyMismatch({ tab_id: 0, host_id: a, stored_fp: "SHA256:old", received_fp: "SHA256:new", algorithm: "ssh-ed25519" });
    await flush();
    button("Cancel").click();
    await flush();
    expect(dialog("host-key-mismatch")).toBeNull();
    expect((await book.getHost(a))!.host_fp_sha256).toBe("SHA256:old");
  });

  const refusedShell = (host_id: number) => ({
    ...error(host_id, "channel"),
    message:
      "ssh error: channel open: the server refused a second session on this connection (only one 'session' channel allowed)",
  });

  it.each([
    ["with a shell of the host", true, true],
    ["with only a files tab of the host", false, false],
  ])("a shell the server refused on a live connection, in a window %s, is told after its pane went: %s", async (_, withShell, told) => {
    const a = await saveHost("alpha");
    const files = store.openSftpTab(a, "alpha");
    if (withShell) await openShellOf(a, "alpha");
    const [shell] = store.sshPanesOfHost(a);
    await mountDialogs();
    await (await import("../../src/ssh/subscribeSshEvents")).subscribeSshDialogEvents();
    const app = await import("../../src/app/appController");
    // The backend's order: the reason, then the end of the refused tab.
    fake.emit("ssh:connect_error", refusedShell(a));
    if (shell !== undefined) app.onTerminalExit({ tab_id: shell, status: 0 });
    await flush();
    expect(store.tabStoreView.terminals.value.map((t) => t.id)).toEqual([files]);
    const shown = dialog("connect-error") ? document.body.textContent : null;
    if (told) {
      expect(shown).toContain("SSH session error");
      expect(shown).toContain("The session with alpha (alpha.example) could not be opened.");
      expect(shown).toContain("the server refused a second session on this connection");
    } else {
      expect(shown).toBeNull();
    }
    // The connection stays up: the host's files panels do not count it as failed.
    expect((await import("../../src/ssh/hostConnectFailures")).hostConnectFailures(a)).toBe(0);
  });

  it("a failed connect still counts against the host's files panels", async () => {
    const a = await saveHost("alpha");
    store.openSftpTab(a, "alpha");
    await (await import("../../src/ssh/subscribeSshEvents")).subscribeSshDialogEvents();
    fake.emit("ssh:connect_error", error(a, "connect"));
    await flush();
    expect((await import("../../src/ssh/hostConnectFailures")).hostConnectFailures(a)).toBe(1);
  });

  it.each([
    ["auth", "Authentication failed", "alpha (alpha.example) rejected the credentials.", true],
    ["connect", "Could not reach host", "Could not connect to alpha (alpha.example).", true],
    ["channel", "SSH session error", "The session with alpha (alpha.example) could not be opened.", false],
    ["other", "SSH connection failed", "alpha (alpha.example)", false],
  ] as const)("kind %s reads %s", async (kind, title, lead, advised) => {
    const { connectErrorWording } = await import("../../src/ssh/connectErrorWording");
    const wording = connectErrorWording({ kind, host_label: "alpha", hostname: "alpha.example" });
    expect([wording.title, wording.lead, wording.advice !== null]).toEqual([title, lead, advised]);
  });
});

describe("the credential prompt dialog", () => {
  async function promptWith(savable: boolean) {
    const prompts = await import("../../src/ssh/promptStore");
    await mountDialogs();
    const answer = prompts.requestSecret("Enter password for alpha", "ada@alpha.example", savable);
    await flush();
    const field = document.body.querySelector<HTMLInputElement>('input[type="password"]')!;
    return { answer, field, prompts };
  }

  function key(field: HTMLInputElement, name: string): KeyboardEvent {
    const event = new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true });
    field.dispatchEvent(event);
    return event;
  }

  it("is focused, keeps Connect off and ignores Enter while empty, then submits with the save choice", async () => {
    const { answer, field, prompts } = await promptWith(true);
    await nextTick();
    expect(document.activeElement).toBe(field);
    expect(field.getAttribute("autocomplete")).toBe("current-password");
    expect(button("Connect").disabled).toBe(true);
    expect(key(field, "Enter").defaultPrevented).toBe(true);
    expect(prompts.pendingPrompt.value).not.toBeNull();

    field.value = "pw";
    field.dispatchEvent(new Event("input"));
    (document.body.querySelector('input[type="checkbox"]') as HTMLInputElement).click();
    await flush();
    key(field, "Enter");
    expect(await answer).toEqual({ value: "pw", save: true });
    await flush();
    expect(dialog("prompt")).toBeNull();
  });

  it("Escape cancels; a prompt that cannot be saved shows no checkbox", async () => {
    const { answer, field } = await promptWith(false);
    expect(document.body.querySelector('input[type="checkbox"]')).toBeNull();
    expect(document.body.textContent).toContain("ada@alpha.example");
    expect(key(field, "Escape").defaultPrevented).toBe(true);
    expect(await answer).toBeNull();
  });
});
