import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Shell } from "../../src/shell";
import { FakeShell } from "../support/fakeShell";

let fake: FakeShell;
let shellApi: Shell;
let wrapper: VueWrapper | null = null;
const NEEDS = "BACKUP_ENCRYPTED_NEEDS_PASSPHRASE";
const imported = { encrypted: true, has_secrets: true, vault_without_key: false };

beforeEach(async () => {
  vi.resetModules();
  document.body.innerHTML = "";
  fake = new FakeShell("main");
  shellApi = fake.asShell();
  shellApi.dialog.open = vi.fn(async () => "/backups/old.tolmo");
  shellApi.dialog.save = vi.fn(async () => "/backups/new.tolmo");
  (await import("../../src/shell")).setShell(shellApi);
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.useRealTimers();
});

async function makeFlow() {
  const { createBackupImportFlow } = await import("../../src/backup/backupImportFlow");
  const hooks = { beforeRestart: vi.fn(), onError: vi.fn() };
  return { flow: createBackupImportFlow(hooks), hooks };
}

const imports = () => fake.callsOf("import_backup").map((c) => c.args);
const restarts = () => fake.callsOf("plugin:process|restart").length;

describe("BackupImportFlow", () => {
  it("imports an unencrypted file after confirmation and restarts, never asking for a passphrase", async () => {
    fake.reply("import_backup", { ...imported, encrypted: false });
    const { flow, hooks } = await makeFlow();
    await flow.chooseFile();
    expect(shellApi.dialog.open).toHaveBeenCalledWith({
      multiple: false, directory: false, filters: [{ name: "Tolmo backup", extensions: ["tolmo"] }],
    });
    expect(flow.state.showConfirm).toBe(true);
    await flow.confirm();
    expect(imports()).toEqual([{ path: "/backups/old.tolmo", passphrase: null }]);
    expect(flow.state.showPassPrompt).toBe(false);
    expect(hooks.beforeRestart).toHaveBeenCalledOnce();
    expect(restarts()).toBe(1);
    expect(flow.state.busy).toBe(false);
  });

  it("asks for the passphrase, shows a wrong one under the field, and restarts with the right one", async () => {
    fake.on("import_backup", (args) => {
      const { passphrase } = args as { passphrase: string | null };
      if (passphrase === null) throw NEEDS;
      if (passphrase !== "right") throw "crypto error: incorrect passphrase";
      return imported;
    });
    const { flow, hooks } = await makeFlow();
    await flow.chooseFile();
    await flow.confirm();
    expect(flow.state.showPassPrompt).toBe(true);
    expect(hooks.onError).not.toHaveBeenCalled();
    flow.state.passphrase = "wrong";
    await flow.submitPassphrase();
    expect(flow.state.passError).toBe("crypto error: incorrect passphrase");
    expect(flow.state.showPassPrompt).toBe(true);
    expect(restarts()).toBe(0);
    flow.state.passphrase = "right";
    await flow.submitPassphrase();
    expect(flow.state.passError).toBeNull();
    expect(imports().map((a) => a.passphrase)).toEqual([null, "wrong", "right"]);
    expect(hooks.beforeRestart).toHaveBeenCalledOnce();
    expect(restarts()).toBe(1);
  });

  it("starts again with an empty passphrase after a cancelled prompt", async () => {
    fake.fail("import_backup", NEEDS);
    const { flow } = await makeFlow();
    await flow.chooseFile();
    await flow.confirm();
    flow.state.passphrase = "half typed";
    flow.cancel();
    expect(flow.state).toMatchObject({ showPassPrompt: false, showConfirm: false, passphrase: "", passError: null });
    await flow.submitPassphrase();
    expect(imports()).toHaveLength(1);
    await flow.chooseFile();
    await flow.confirm();
    expect(imports().map((a) => a.passphrase)).toEqual([null, null]);
    expect(flow.state.showPassPrompt).toBe(true);
  });

  it("reports a failure before the prompt and closes every dialog", async () => {
    fake.fail("import_backup", "backup is missing its manifest");
    const { flow, hooks } = await makeFlow();
    await flow.chooseFile();
    await flow.confirm();
    expect(hooks.onError).toHaveBeenCalledWith("backup is missing its manifest");
    expect(flow.state).toMatchObject({ showPassPrompt: false, showConfirm: false, busy: false });
    expect(restarts()).toBe(0);
  });

  it("does nothing when the dialog is cancelled and reports a failing dialog", async () => {
    const { flow, hooks } = await makeFlow();
    shellApi.dialog.open = vi.fn(async () => null);
    await flow.chooseFile();
    expect(flow.state.showConfirm).toBe(false);
    shellApi.dialog.open = vi.fn(async () => {
      throw new Error("portal unavailable");
    });
    await flow.chooseFile();
    expect(hooks.onError).toHaveBeenCalledWith("portal unavailable");
  });
});

describe("backup file name", () => {
  it("uses the UTC date", async () => {
    const { defaultBackupName } = await import("../../src/backup/backupFiles");
    // 00:30 on 1 January two hours east of UTC is still 31 December in UTC.
    expect(defaultBackupName(new Date("2026-01-01T00:30:00+02:00"))).toBe("tolmo-backup-2025-12-31.tolmo");
  });
});

describe("Backup section", () => {
  async function mountSection() {
    const BackupSection = (await import("../../src/views/settings/BackupSection.vue")).default;
    wrapper = mount(BackupSection, { attachTo: document.body });
    await flushPromises();
    return wrapper;
  }
  const note = () => document.querySelector(".settings-backup .status-note")?.textContent;
  const button = (text: string) =>
    [...document.querySelectorAll("button")].find((b) => b.textContent?.trim() === text) as HTMLButtonElement;

  it.each([
    ["", "Export unencrypted", null, "Backup exported (unencrypted)."],
    ["secret words", "Export encrypted", "secret words", "Encrypted backup exported."],
  ])("exports with passphrase %j", async (typed, label, sent, shown) => {
    fake.reply("export_backup", null);
    const w = await mountSection();
    await w.get('[data-action="export"]').trigger("click");
    const field = document.querySelector<HTMLInputElement>('input[placeholder="Encryption passphrase (optional)"]')!;
    field.value = typed;
    field.dispatchEvent(new Event("input"));
    await flushPromises();
    button(label).click();
    await flushPromises();
    expect(shellApi.dialog.save).toHaveBeenCalledWith({
      defaultPath: expect.stringMatching(/^tolmo-backup-\d{4}-\d{2}-\d{2}\.tolmo$/),
      filters: [{ name: "Tolmo backup", extensions: ["tolmo"] }],
    });
    expect(fake.callsOf("export_backup").map((c) => c.args)).toEqual([{ path: "/backups/new.tolmo", passphrase: sent }]);
    expect(note()).toBe(shown);
  });

  it("puts the typing in the passphrase field of each prompt as it opens", async () => {
    fake.fail("import_backup", NEEDS);
    const w = await mountSection();
    await w.get('[data-action="export"]').trigger("click");
    await flushPromises();
    expect(document.activeElement).toBe(document.querySelector('input[placeholder="Encryption passphrase (optional)"]'));
    button("Cancel").click();
    await w.get('[data-action="import"]').trigger("click");
    await flushPromises();
    button("Erase and import").click();
    await flushPromises();
    expect(document.activeElement).toBe(document.querySelector('input[placeholder="Passphrase"]'));
  });

  it("shows export and import failures in its note", async () => {
    fake.fail("export_backup", "io error: rename /x: Permission denied").fail("import_backup", "not a valid backup archive: Not a zip archive");
    const w = await mountSection();
    await w.get('[data-action="export"]').trigger("click");
    button("Export unencrypted").click();
    await flushPromises();
    expect(note()).toBe("Export failed: io error: rename /x: Permission denied");
    await w.get('[data-action="import"]').trigger("click");
    await flushPromises();
    expect(note()).toBeUndefined();
    button("Erase and import").click();
    await flushPromises();
    expect(note()).toBe("Import failed: not a valid backup archive: Not a zip archive");
  });

  it("says it restarts after a successful import", async () => {
    fake.reply("import_backup", imported);
    const w = await mountSection();
    await w.get('[data-action="import"]').trigger("click");
    await flushPromises();
    expect(document.body.textContent).toContain("Import backup?");
    button("Erase and import").click();
    await flushPromises();
    expect(note()).toBe("Imported. Restarting…");
    expect(restarts()).toBe(1);
  });
});

describe("a vault without its key", () => {
  it("holds the restart until the warning is read", async () => {
    fake.reply("import_backup", { encrypted: false, has_secrets: false, vault_without_key: true });
    const { flow, hooks } = await makeFlow();
    await flow.chooseFile();
    await flow.confirm();
    expect(flow.state.showKeyWarning).toBe(true);
    expect(restarts()).toBe(0);
    expect(hooks.beforeRestart).not.toHaveBeenCalled();
    await flow.restartAfterWarning();
    expect(flow.state.showKeyWarning).toBe(false);
    expect(hooks.beforeRestart).toHaveBeenCalledOnce();
    expect(restarts()).toBe(1);
  });
});
