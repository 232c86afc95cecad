import { mount } from "@vue/test-utils";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { nextTick } from "vue";
import { FakeShell, flush } from "../support/fakeShell";
import { SqliteBridge, TEST_DB_URL } from "../support/sqliteBridge";

let fake: FakeShell;
let hostId: number;
let FilesPanel: typeof import("../../src/files/FilesPanel.vue").default;
let toasts: typeof import("../../src/stores/toasts");
let answerAcquire: ((value: unknown) => void) | null;

beforeEach(async () => {
  vi.resetModules();
  const bridge = await SqliteBridge.open();
  fake = new FakeShell();
  fake.sql = bridge.asSql();
  fake.reply("get_db_url", TEST_DB_URL).reply("local_home_dir", "/home/ann");
  fake.on("list_local_dir", (a) => ({ path: a.path, parent: "/", entries: [] }));
  answerAcquire = null;
  fake.on("sftp_acquire", () => new Promise((resolve) => (answerAcquire = resolve)));
  fake.on("sftp_realpath", () => "/home/ann");
  fake.on("sftp_list_dir", () => []);
  (await import("../../src/shell")).setShell(fake.asShell());
  await (await import("../../src/data/db")).openDb();
  const store = await import("../../src/data/addressBookStore");
  hostId = await store.saveHost({
    id: null, label: "box", hostname: "box.example", port: 22, username: "ann", auth_method: "agent",
    has_password: false, key_id: null, group_id: null, disable_sftp: false, disable_ssh: false,
  });
  toasts = await import("../../src/stores/toasts");
  FilesPanel = (await import("../../src/files/FilesPanel.vue")).default;
});

async function settle(): Promise<void> {
  await flush(30);
  await nextTick();
}

describe("the files panel", () => {
  it("offers local files and every host, and titles itself by the source", async () => {
    const w = mount(FilesPanel, { props: { paneId: -2, slotId: null }, attachTo: document.body });
    await settle();
    expect(w.emitted("update:title")).toEqual([["Local files"]]);
    expect(w.find(".file-browser").exists()).toBe(true);
    expect(w.findComponent({ name: "LocalBrowser" }).props("sources")).toEqual([
      { value: "local", label: "Local files" },
      { value: `sftp:${hostId}`, label: "box" },
    ]);
    w.unmount();
  });

  it("shows the failure of a host's acquisition as a toast and falls back to local files", async () => {
    fake.fail("sftp_acquire", "ssh error: connection refused");
    const w = mount(FilesPanel, { props: { paneId: -3, seedHostId: hostId }, attachTo: document.body });
    expect(w.text()).toContain("Connecting…");
    await settle();
    expect(fake.callsOf("sftp_acquire")[0].args.config).toMatchObject({ host_id: hostId, auth: { kind: "agent" } });
    expect(toasts.toastQueue.value.map((t) => [t.host, t.title, t.detail, t.kind])).toEqual([
      ["box", "Couldn't open file browser", "ssh error: connection refused", "error"],
    ]);
    expect(w.find(".file-browser").exists()).toBe(true);
    expect(w.emitted("update:title")?.at(-1)).toEqual(["Local files"]);
    w.unmount();
  });

  it("comes back on the same consumer after an unmount, and a deleted host falls back to local", async () => {
    const first = mount(FilesPanel, { props: { paneId: -5, seedHostId: hostId }, attachTo: document.body });
    await settle();
    answerAcquire!(11);
    await settle();
    const held = await import("../../src/stores/paneSftpConsumers");
    expect(held.paneSftpHostId(-5)).toBe(hostId);
    first.unmount();
    const again = mount(FilesPanel, { props: { paneId: -5 }, attachTo: document.body });
    await settle();
    expect(fake.callsOf("sftp_acquire")).toHaveLength(1);
    expect(again.emitted("update:title")).toEqual([["Remote files"], ["box"]]);
    again.unmount();

    const memory = await import("../../src/files/panelSource");
    memory.PanelSourceMemory.sourceFor(-6, null).value = 4242;
    const gone = mount(FilesPanel, { props: { paneId: -6 }, attachTo: document.body });
    await settle();
    expect(memory.PanelSourceMemory.sourceFor(-6, null).value).toBe("local");
    gone.unmount();
  });

  it.each([
    ["a refused host key", "ssh:host_key_mismatch", { stored_fp: "SHA256:old", received_fp: "SHA256:new" }],
    ["a failed connect", "ssh:connect_error", { host_label: "box", hostname: "box.example", message: "m", kind: "auth" }],
  ])("stops waiting after %s, and Retry asks for a new consumer", async (_, event, payload) => {
    await (await import("../../src/ssh/subscribeSshEvents")).subscribeSshDialogEvents();
    fake.fail("sftp_realpath", "ssh error: SFTP is not connected");
    const w = mount(FilesPanel, { props: { paneId: -7, seedHostId: hostId }, attachTo: document.body });
    await settle();
    answerAcquire!(21);
    await settle();
    const state = () => w.find("[data-sftp-state]").attributes("data-sftp-state");
    expect(state()).toBe("connecting");
    fake.emit("ssh:host_key_mismatch", { tab_id: 0, host_id: hostId + 1, stored_fp: "a", received_fp: "b", algorithm: "x" });
    await settle();
    expect(state()).toBe("connecting");

    fake.emit(event, { tab_id: 0, host_id: hostId, algorithm: "ssh-ed25519", ...payload });
    await settle();
    expect(state()).toBe("unavailable");
    expect(w.text()).toContain("The connection to this host was refused or failed.");
    expect(w.text()).not.toContain("Connecting…");

    await w.findAll("button").find((b) => b.text() === "Retry")!.trigger("click");
    await settle();
    expect(fake.callsOf("sftp_release").map((c) => c.args)).toEqual([{ consumerId: 21 }]);
    expect(fake.callsOf("sftp_acquire")).toHaveLength(2);
    fake.on("sftp_realpath", () => "/home/ann");
    answerAcquire!(22);
    await settle();
    expect(state()).toBe("ready");
    w.unmount();
  });
});
