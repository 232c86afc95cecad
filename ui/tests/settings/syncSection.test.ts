import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryDav, enableSync, openSyncPage, type SyncPage } from "../support/syncPage";

let page: SyncPage;
let dav: MemoryDav;
let wrapper: VueWrapper | null = null;

beforeEach(async () => {
  document.body.innerHTML = "";
  vi.spyOn(console, "error").mockImplementation(() => {});
  dav = new MemoryDav();
  page = await openSyncPage(dav.command);
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
});

async function mountSection() {
  const SyncSection = (await import("../../src/views/settings/SyncSection.vue")).default;
  wrapper = mount(SyncSection, { attachTo: document.body });
  await flushPromises();
  return wrapper;
}

async function type(w: VueWrapper, field: string, text: string) {
  await w.get(`[data-field="${field}"]`).setValue(text);
}

const noteText = (w: VueWrapper) => w.find(".status-note").text();
const click = async (w: VueWrapper, action: string) => {
  await w.get(`[data-action="${action}"]`).trigger("click");
  await flushPromises();
};

describe("Sync section", () => {
  it("shows the stored settings once loaded, with the status line", async () => {
    await enableSync(page);
    await page.settings.writeSyncMeta("interval_minutes", "9");
    const w = await mountSection();
    expect((w.get('[data-field="sync_url"]').element as HTMLInputElement).value).toBe("http://127.0.0.1/sync/");
    expect((w.get('[data-field="sync_passphrase"]').element as HTMLInputElement).type).toBe("password");
    expect(w.get('[data-field="sync_status_line"]').text()).toBe("Not synced yet.");
  });

  it("names what is missing and stores nothing", async () => {
    const w = await mountSection();
    await w.get('[data-field="sync_enabled"]').trigger("click");
    await click(w, "sync-save");
    expect(noteText(w)).toBe("A WebDAV URL is required to enable sync.");
    expect(page.bridge.rows("SELECT * FROM sync_meta")).toEqual([]);
  });

  it("saves, syncs and reports it; off, it says so", async () => {
    const w = await mountSection();
    await w.get('[data-field="sync_enabled"]').trigger("click");
    await type(w, "sync_url", "http://dav.example/sync/");
    await type(w, "sync_passphrase", "pp");
    await click(w, "sync-save");
    expect(noteText(w)).toBe("Saved and synced.");
    expect(dav.data).not.toBeNull();
    expect(w.get('[data-field="sync_status_line"]').text()).toMatch(/^Last synced .+\.$/);
    await w.get('[data-field="sync_enabled"]').trigger("click");
    await click(w, "sync-save");
    expect(noteText(w)).toBe("Saved. Sync is off.");
  });

  it("reports a failed sync after saving and after Sync now", async () => {
    page.fake.fail("sync_webdav_pull", "sync pull: server returned 401 Unauthorized — check the username and password");
    await enableSync(page);
    const w = await mountSection();
    await click(w, "sync-save");
    expect(noteText(w)).toBe("Saved, but sync failed: sync pull: server returned 401 Unauthorized — check the username and password");
    await click(w, "sync-now");
    expect(noteText(w)).toBe("Sync failed: sync pull: server returned 401 Unauthorized — check the username and password");
    expect(w.get('[data-field="sync_status_line"]').classes()).toContain("failed");
  });

  it("tests the connection with the trimmed form", async () => {
    await enableSync(page);
    const w = await mountSection();
    await type(w, "sync_url", "  http://dav.example/sync/  ");
    await click(w, "sync-test");
    expect(noteText(w)).toBe("Connection OK — WebDAV folder is reachable.");
    expect(page.fake.callsOf("sync_webdav_test")[0].args).toEqual({
      params: { url: "http://dav.example/sync/", username: "alice", password: "s3cret" },
    });
    page.fake.fail("sync_webdav_test", "connection test failed: server returned 404 Not Found — folder not found, check the URL");
    await click(w, "sync-test");
    expect(noteText(w)).toBe("connection test failed: server returned 404 Not Found — folder not found, check the URL");
  });
});

describe("SyncStatusIcon", () => {
  it("shows only while sync is on and syncs when clicked", async () => {
    const { syncEngine } = page.engine;
    const Icon = (await import("../../src/sync/SyncStatusIcon.vue")).default;
    wrapper = mount(Icon);
    expect(wrapper.find("button").exists()).toBe(false);
    await enableSync(page);
    syncEngine.status.syncEnabled = true;
    await flushPromises();
    const button = wrapper.get("button");
    expect([button.attributes("data-state"), button.attributes("title")]).toEqual([
      "stale",
      "Last sync is a while ago — click to sync",
    ]);
    await button.trigger("click");
    await flushPromises();
    expect(dav.pulls.length).toBe(1);
    expect(wrapper.get("button").attributes("data-icon")).toBe("cloud-check");
  });
});
