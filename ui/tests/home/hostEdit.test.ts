import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HostInput, HostRecord } from "../../src/data/addressBookRecords";
import { clickButton, openHomeFixture, type HomeFixture } from "./homeFixture";

let fx: HomeFixture;
let wrapper: VueWrapper | null = null;

beforeEach(async () => {
  fx = await openHomeFixture();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
});

function hostInput(over: Partial<HostInput> = {}): HostInput {
  return {
    id: null, label: "web", hostname: "web.example", port: 22, username: "ann", auth_method: "password",
    has_password: true, key_id: null, group_id: null, disable_sftp: false, disable_ssh: false, ...over,
  };
}

async function mountEditor(host: HostRecord | null) {
  const HostEdit = (await import("../../src/views/home/HostEdit.vue")).default;
  wrapper = mount(HostEdit, { props: { host }, attachTo: document.body });
  await flushPromises();
  return wrapper;
}

async function fill(w: VueWrapper, field: string, text: string): Promise<void> {
  await w.get(`[data-field="${field}"] input`).setValue(text);
}

async function addForward(w: VueWrapper, ports: { bind: string; host?: string; target?: string; kind?: string }): Promise<void> {
  await w.get(".add-forward").trigger("click");
  const card = w.findAll("[data-forward]").at(-1)!;
  if (ports.kind) await card.findAll(".forward-kind").find((b) => b.text().startsWith(ports.kind!))!.trigger("click");
  await card.get('[aria-label="bind port"]').setValue(ports.bind);
  if (ports.host !== undefined) await card.get('[aria-label="target host"]').setValue(ports.host);
  if (ports.target !== undefined) await card.get('[aria-label="target port"]').setValue(ports.target);
}

async function submit(w: VueWrapper): Promise<void> {
  await w.get("form").trigger("submit");
  await flushPromises();
}

const hostRows = () => fx.bridge.rows("SELECT id, label, has_password FROM ssh_hosts ORDER BY id");
const forwardRows = () =>
  fx.bridge.rows("SELECT host_id, kind, bind_port, target_host, target_port FROM ssh_port_forwards ORDER BY id");

describe("the host editor", () => {
  it("saves a new host with its password and two forwards", async () => {
    const w = await mountEditor(null);
    await fill(w, "label", " web ");
    await fill(w, "hostname", "web.example");
    await fill(w, "username", "ann");
    await w.get('[data-field="auth_method"] button').trigger("click");
    [...document.querySelectorAll<HTMLElement>(".dropdown-option")].find((o) => o.textContent?.includes("Password"))!.click();
    await flushPromises();
    await w.get('[data-field="password"] input').setValue("s3cret");
    await addForward(w, { bind: "8080", host: "db", target: "5432" });
    await addForward(w, { bind: "1080", kind: "Dynamic" });
    expect(w.text()).toContain("2 active");
    expect(w.text()).toContain("Unsaved changes — leaving this page will discard them.");
    await submit(w);

    expect(w.emitted("done")).toHaveLength(1);
    const [{ id }] = hostRows() as { id: number }[];
    expect(hostRows()).toEqual([{ id, label: "web", has_password: 1 }]);
    expect(forwardRows()).toEqual([
      { host_id: id, kind: "local", bind_port: 8080, target_host: "db", target_port: 5432 },
      { host_id: id, kind: "dynamic", bind_port: 1080, target_host: null, target_port: null },
    ]);
    expect(fx.vault.get(`host:${id}:password`)).toBe("s3cret");
  });

  it("shows the validation texts and saves nothing", async () => {
    const w = await mountEditor(null);
    await fill(w, "port", "0");
    await addForward(w, { bind: "", host: "" });
    await submit(w);
    for (const text of ["Label is required.", "Hostname is required.", "Username is required.", "Port must be 1–65535.", "Target host required."]) {
      expect(w.text()).toContain(text);
    }
    expect(hostRows()).toEqual([]);
  });

  it("fails to save a host that another window deleted, and writes nothing", async () => {
    const id = await fx.store.saveHost(hostInput());
    await fx.store.savePortForward({ host_id: id, kind: "local", bind_host: "127.0.0.1", bind_port: 1, target_host: "a", target_port: 2, enabled: true });
    const w = await mountEditor(await fx.store.getHost(id));
    await fill(w, "label", "renamed");
    await w.get('[data-field="password"] button').trigger("click"); // Replace
    await w.get('[data-field="password"] input').setValue("new-secret");
    await addForward(w, { bind: "9000", host: "b", target: "9001" });

    await fx.store.deleteHost(id);
    await submit(w);

    expect(w.find(".save-error").text()).toBe("Save failed: this host no longer exists");
    expect(w.emitted("done")).toBeUndefined();
    expect(hostRows()).toEqual([]);
    expect(forwardRows()).toEqual([]);
    expect(fx.vault.size).toBe(0);
  });

  it("retries a save that failed part-way without adding the host or its forwards twice", async () => {
    const w = await mountEditor(null);
    await fill(w, "label", "web");
    await fill(w, "hostname", "web.example");
    await fill(w, "username", "ann");
    await addForward(w, { bind: "8080", host: "db", target: "5432" });
    await addForward(w, { bind: "8081", host: "db", target: "5433" });
    fx.bridge.failOn(/^UPDATE ssh_hosts SET updated_at/, "disk I/O error");
    await submit(w);
    expect(w.find(".save-error").text()).toBe("Save failed: disk I/O error");
    expect(forwardRows()).toHaveLength(1);

    fx.bridge.clearFaults();
    await submit(w);
    expect(w.emitted("done")).toHaveLength(1);
    expect(hostRows()).toHaveLength(1);
    expect(forwardRows().map((f) => f.bind_port)).toEqual([8080, 8081]);
  });

  it("deletes a stored forward that was removed and never writes a new one that was removed", async () => {
    const id = await fx.store.saveHost(hostInput({ auth_method: "agent", has_password: false }));
    await fx.store.savePortForward({ host_id: id, kind: "local", bind_host: "127.0.0.1", bind_port: 1, target_host: "a", target_port: 2, enabled: true });
    const w = await mountEditor(await fx.store.getHost(id));
    expect(w.text()).not.toContain("Unsaved changes");
    await addForward(w, { bind: "7000", kind: "Dynamic" });
    for (const remove of w.findAll('[aria-label="Remove forward"]')) await remove.trigger("click");
    expect(w.text()).toContain("No forwards yet.");
    await submit(w);
    expect(w.emitted("done")).toHaveLength(1);
    expect(forwardRows()).toEqual([]);
  });

  it("asks before leaving with unsaved changes", async () => {
    const w = await mountEditor(null);
    clickButton("← Hosts");
    expect(w.emitted("cancel")).toHaveLength(1);
    await fill(w, "label", "x");
    clickButton("Cancel");
    await flushPromises();
    expect(document.body.textContent).toContain("Discard unsaved changes?");
    clickButton("Keep editing");
    await flushPromises();
    expect(w.emitted("cancel")).toHaveLength(1);
    clickButton("Cancel");
    await flushPromises();
    clickButton("Discard changes");
    expect(w.emitted("cancel")).toHaveLength(2);
  });
});
