import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { KeyRecord } from "../../src/data/addressBookRecords";
import { openHomeFixture, type HomeFixture } from "./homeFixture";

let fx: HomeFixture;
let wrapper: VueWrapper | null = null;

const ENCRYPTED_NOTE = "This key is password-protected";

beforeEach(async () => {
  fx = await openHomeFixture();
  // The backend's answer: texts naming "ENCRYPTED" are encrypted keys, "PLAIN" plain ones, others no key.
  fx.fake.on("inspect_ssh_key", (args) => {
    const text = String(args.privateKey);
    if (text.includes("ENCRYPTED")) return { valid: true, encrypted: true, error: null };
    if (text.includes("PLAIN")) return { valid: true, encrypted: false, error: null };
    return { valid: false, encrypted: false, error: "invalid key format" };
  });
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.useRealTimers();
});

async function mountEditor(keyRow: KeyRecord | null) {
  const KeyEdit = (await import("../../src/views/home/KeyEdit.vue")).default;
  wrapper = mount(KeyEdit, { props: { keyRow }, attachTo: document.body });
  await flushPromises();
  return wrapper;
}

async function chooseFile(w: VueWrapper, name: string, text: string): Promise<void> {
  const input = w.get<HTMLInputElement>(".file-input").element;
  Object.defineProperty(input, "files", { value: [new File([text], name)], configurable: true });
  input.dispatchEvent(new Event("change"));
  await flushPromises();
  await flushPromises();
}

describe("the key editor", () => {
  it("asks whether the typed key is encrypted once typing pauses, and only the latest answer counts", async () => {
    vi.useFakeTimers();
    const w = await mountEditor(null);
    const area = w.get('[data-field="private_key"] textarea');
    await area.setValue("ENCRYPTED 1");
    await vi.advanceTimersByTimeAsync(150);
    await area.setValue("ENCRYPTED 12");
    await vi.advanceTimersByTimeAsync(150);
    expect(fx.fake.callsOf("inspect_ssh_key")).toEqual([]);
    await vi.advanceTimersByTimeAsync(60);
    expect(fx.fake.callsOf("inspect_ssh_key").map((c) => c.args)).toEqual([{ privateKey: "ENCRYPTED 12" }]);
    expect(w.text()).toContain(ENCRYPTED_NOTE);

    for (const text of ["PLAIN", "not a key"]) {
      await area.setValue(text);
      await vi.advanceTimersByTimeAsync(250);
      expect(w.text()).not.toContain(ENCRYPTED_NOTE);
    }
    await area.setValue("   ");
    await vi.advanceTimersByTimeAsync(250);
    expect(fx.fake.callsOf("inspect_ssh_key")).toHaveLength(3);
  });

  it.each([
    ["id_ed25519.pub", "ssh-ed25519 AAAAC3Nza me@box\r\n", { label: "id_ed25519", public_key: "ssh-ed25519 AAAAC3Nza me@box" }, null],
    ["work.PEM", "-----BEGIN OPENSSH PRIVATE KEY-----\r\nPLAIN\r\n-----END OPENSSH PRIVATE KEY-----\r\n", { label: "work", public_key: null },
      "-----BEGIN OPENSSH PRIVATE KEY-----\nPLAIN\n-----END OPENSSH PRIVATE KEY-----"],
  ])("imports %s and saves it named and typed by its content", async (name, text, row, privateKey) => {
    const w = await mountEditor(null);
    await chooseFile(w, name, text);
    if (privateKey === null) await w.get('[data-field="private_key"] textarea').setValue("PLAIN private");
    await w.get("form").trigger("submit");
    await flushPromises();
    expect(w.emitted("done")).toHaveLength(1);
    const [saved] = fx.bridge.rows<{ id: number; label: string; public_key: string | null }>("SELECT id, label, public_key FROM ssh_keys");
    expect(saved).toEqual({ id: saved.id, ...row });
    expect(fx.vault.get(`key:${saved.id}:private`)).toBe(privateKey ?? "PLAIN private");
  });

  it("changing only the label keeps both stored secrets", async () => {
    const id = await fx.store.saveKey({ label: "old", has_passphrase: true, public_key: null });
    fx.vault.set(`key:${id}:private`, "KEY").set(`key:${id}:passphrase`, "pp");
    const w = await mountEditor(await fx.store.getKey(id));
    expect(w.text()).toContain("Private key saved");
    expect(w.text()).toContain("Passphrase saved");
    await w.get('[data-field="label"] input').setValue("new");
    await w.get("form").trigger("submit");
    await flushPromises();
    expect(fx.bridge.rows("SELECT label, has_passphrase FROM ssh_keys")).toEqual([{ label: "new", has_passphrase: 1 }]);
    expect([...fx.vault.entries()]).toEqual([[`key:${id}:private`, "KEY"], [`key:${id}:passphrase`, "pp"]]);
  });

  it("names what is missing and saves nothing", async () => {
    const w = await mountEditor(null);
    await w.get("form").trigger("submit");
    await flushPromises();
    expect(w.text()).toContain("Label is required.");
    expect(w.text()).toContain("Private key is required.");
    expect(fx.bridge.rows("SELECT id FROM ssh_keys")).toEqual([]);
  });
});
