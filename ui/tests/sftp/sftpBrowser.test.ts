import { mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, flush } from "../support/fakeShell";

let fake: FakeShell;
let wrappers: { unmount(): void }[];

beforeEach(async () => {
  vi.resetModules();
  document.body.innerHTML = "";
  wrappers = [];
  fake = new FakeShell();
  fake.on("sftp_realpath", () => "/home/ada");
  (await import("../../src/shell")).setShell(fake.asShell());
});

afterEach(() => {
  for (const w of wrappers.splice(0)) w.unmount();
});

async function mountBrowser(tabId = 5) {
  const SftpBrowser = (await import("../../src/sftp/SftpBrowser.vue")).default;
  const w = mount(SftpBrowser, { props: { tabId, paneId: -3 }, attachTo: document.body });
  wrappers.push(w);
  await flush(10);
  return w;
}

const entry = (name: string, is_dir: boolean) => ({ name, path: `/home/ada/${name}`, is_dir, is_symlink: false, size: 3, mtime: 0 });

describe("the SFTP browser", () => {
  it("waits on Connecting… until the availability event, then lists the start folder with its attributes", async () => {
    let connected = false;
    fake.on("sftp_list_dir", () => {
      if (!connected) throw "ssh error: SFTP is not connected";
      return [entry("docs", true), entry("a.txt", false)];
    });
    const w = await mountBrowser();
    expect(w.text()).toContain("Connecting…");
    connected = true;
    fake.emit("sftp:availability", { tab_id: 99, available: true });
    await flush(10);
    expect(w.text()).toContain("Connecting…");
    fake.emit("sftp:availability", { tab_id: 5, available: true });
    await flush(10);
    const list = w.find("[data-sftp-list]");
    expect([list.attributes("data-sftp-tab"), list.attributes("data-sftp-cwd"), list.attributes("data-sftp-kind")]).toEqual([
      "5",
      "/home/ada",
      undefined,
    ]);
    expect(w.findAll("[data-marquee-path]").map((r) => [r.find(".fb-name").text(), r.attributes("data-sftp-folder") ?? null])).toEqual([
      ["docs", "/home/ada/docs"],
      ["a.txt", null],
    ]);
    expect(w.text()).toContain("..");
  });

  it("a server without SFTP shows SFTP unavailable, and Retry opens it again", async () => {
    let offered = false;
    fake.on("sftp_list_dir", () => {
      if (!offered) throw "ssh error: SFTP is not available on this connection";
      return [];
    });
    const w = await mountBrowser();
    expect(w.text()).toContain("SFTP unavailable");
    expect(w.text()).toContain("This connection doesn't offer the SFTP subsystem.");
    expect(w.find("[title='Back']").exists()).toBe(false);
    offered = true;
    const retry = w.findAll("button").find((b) => b.text() === "Retry")!;
    await retry.trigger("click");
    await flush(10);
    expect(w.attributes("data-sftp-state")).toBe("ready");
    expect(w.text()).toContain("Empty directory.");
  });

  it("a session the server refused names the refusal, from the event and from a request", async () => {
    const refusal = "channel open: the server refused a second session on this connection (only one 'session' channel allowed)";
    fake.on("sftp_list_dir", () => {
      throw `ssh error: SFTP is not connected: ${refusal}`;
    });
    fake.on("sftp_realpath", () => {
      throw "ssh error: SFTP is not connected";
    });
    const w = await mountBrowser();
    fake.emit("sftp:availability", { tab_id: 5, available: false, reason: refusal });
    await flush(10);
    expect(w.attributes("data-sftp-state")).toBe("unavailable");
    expect(w.find("[data-sftp-reason]").text()).toBe(refusal);
    expect(w.text()).not.toContain("doesn't offer the SFTP subsystem");
    fake.on("sftp_realpath", () => "/home/ada");
    await w.findAll("button").find((b) => b.text() === "Retry")!.trigger("click");
    await flush(10);
    expect(w.attributes("data-sftp-state")).toBe("unavailable");
    expect(w.find("[data-sftp-reason]").text()).toBe(refusal);
  });

  it("a session the server ended says so, not that SFTP is missing, and Retry opens it again", async () => {
    fake.on("sftp_list_dir", () => [entry("a.txt", false)]);
    const w = await mountBrowser();
    fake.emit("sftp:availability", { tab_id: 5, available: false });
    await flush(10);
    expect(w.attributes("data-sftp-state")).toBe("ended");
    expect(w.text()).toContain("SFTP session ended");
    expect(w.text()).not.toContain("SFTP subsystem");
    await w.findAll("button").find((b) => b.text() === "Retry")!.trigger("click");
    await flush(10);
    expect(w.attributes("data-sftp-state")).toBe("ready");
  });

  it("a shown list whose connection then fails for good gives way to the failure at once", async () => {
    fake.on("sftp_list_dir", () => [entry("a.txt", false)]);
    const w = await mountBrowser();
    expect(w.find("[data-marquee-path]").exists()).toBe(true);
    await w.setProps({ connectFailed: true });
    expect(w.attributes("data-sftp-state")).toBe("unavailable");
    expect(w.text()).toContain("The connection to this host was refused or failed.");
    expect(w.find("[data-marquee-path]").exists()).toBe(false);
  });

  it("at / shows no parent row", async () => {
    fake.on("sftp_realpath", () => "/");
    fake.on("sftp_list_dir", () => []);
    const w = await mountBrowser();
    expect(w.findAll("tbody tr").map((r) => r.text())).toEqual(["Empty directory."]);
  });
});
