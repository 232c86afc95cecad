import { mount, type VueWrapper } from "@vue/test-utils";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { nextTick } from "vue";
import type { LocalEntry, LocalListing } from "../../src/backend/wireTypes";
import { FakeShell, flush } from "../support/fakeShell";

type Browser = typeof import("../../src/files/LocalBrowser.vue").default;
let LocalBrowser: Browser;
let fake: FakeShell;
let folders: Record<string, string[]>;

function entry(folder: string, name: string): LocalEntry {
  const path = folder === "/" ? `/${name}` : `${folder}/${name}`;
  return { name, path, is_dir: path in folders, is_symlink: false, size: 10, mtime: null, created: null };
}

function listing(path: string): LocalListing {
  if (!(path in folders)) throw `io error: No such file or directory (os error 2)`;
  const parent = path === "/" ? null : path.slice(0, path.lastIndexOf("/")) || "/";
  return { path, parent, entries: folders[path].map((n) => entry(path, n)) };
}

beforeEach(async () => {
  vi.resetModules();
  folders = { "/": ["home"], "/home": ["ann"], "/home/ann": ["docs", "it's here.txt", "\u0015touch pwned\r", ".hidden"], "/home/ann/docs": [] };
  fake = new FakeShell();
  fake.on("list_local_dir", (a) => listing(a.path as string)).reply("local_home_dir", "/home/ann");
  (await import("../../src/shell")).setShell(fake.asShell());
  LocalBrowser = (await import("../../src/files/LocalBrowser.vue")).default;
});

async function settle(): Promise<void> {
  await flush(20);
  await nextTick();
}

async function mountBrowser(props: Record<string, unknown> = {}): Promise<VueWrapper> {
  const wrapper = mount(LocalBrowser, {
    props: { paneId: -4, targets: [{ id: 7, title: "bash", focused: true }], defaultTargetTabId: 7, ...props },
    attachTo: document.body,
  });
  await settle();
  return wrapper;
}

const rowNames = (w: VueWrapper) => w.findAll("tr[data-marquee-path] .fb-name").map((r) => r.element.textContent);
const errorLine = (w: VueWrapper) => w.find(".fb-error").exists() ? w.get(".fb-error").text() : null;

describe("the local browser", () => {
  it("opens on the seed path, else its remembered folder, else home, and hides dot files", async () => {
    const w = await mountBrowser({ seedPath: "/gone" });
    expect(fake.callsOf("list_local_dir").map((c) => c.args.path)).toEqual(["/gone", "/home/ann"]);
    expect(errorLine(w)).toBeNull();
    expect(rowNames(w)).toEqual(["docs", "it's here.txt", "\u0015touch pwned\r"]);
    expect(w.get("[data-sftp-list]").attributes()).toMatchObject({ "data-sftp-kind": "local", "data-sftp-tab": "-4", "data-sftp-cwd": "/home/ann" });
    expect(w.get('tr[data-marquee-path="/home/ann/docs"]').attributes("data-sftp-folder")).toBe("/home/ann/docs");
    w.unmount();
  });

  it("keeps the folder and history when a listing fails", async () => {
    const w = await mountBrowser();
    await w.get('tr[data-marquee-path="/home/ann/docs"]').trigger("dblclick");
    await settle();
    expect(w.get(".fb-empty").text()).toBe("Empty directory.");
    folders["/home/ann/docs"] = undefined as never;
    delete folders["/home/ann/docs"];
    await w.get('button[title="Refresh"]').trigger("click");
    await settle();
    expect(errorLine(w)).toBe("io error: No such file or directory (os error 2)");
    expect(w.get("[data-sftp-list]").attributes("data-sftp-cwd")).toBe("/home/ann/docs");
    expect(w.get('button[title="Back"]').attributes("disabled")).toBeUndefined();
    w.unmount();
  });

  it("types a clicked file's quoted path through the paste path and refuses control characters", async () => {
    const w = await mountBrowser();
    const names = w.findAll("tr[data-marquee-path] .fb-name");
    await names[1].trigger("click");
    await settle();
    const pasted = fake.callsOf("write_paste").map((c) => new TextDecoder().decode(new Uint8Array(c.args.bytes as number[])));
    expect(pasted).toEqual(["'/home/ann/it'\\''s here.txt'"]);
    expect(fake.callsOf("write_paste")[0].args.tabId).toBe(7);
    await names[2].trigger("click");
    await settle();
    expect(fake.callsOf("write_paste")).toHaveLength(1);
    expect(fake.callsOf("write_input")).toHaveLength(0);
    expect(errorLine(w)).toBe("Not typed into the terminal: “/home/ann/?touch pwned?” contains control characters");
    w.unmount();
  });

  it("refuses a typed new folder name with a slash", async () => {
    const w = await mountBrowser();
    await w.get('button[title="More actions"]').trigger("click");
    const menu = (await import("../../src/menus/menuStore")).contextMenu.value!;
    expect(menu.items.map((i) => i?.text ?? null)).toEqual([
      "New folder", null, "Show hidden files", "Hide size", "Show changed date", "Show created date",
    ]);
    menu.items[0]!.action!();
    await nextTick();
    const input = w.get('input[placeholder="New folder name"]');
    await input.setValue("../escape");
    await input.trigger("keydown", { key: "Enter" });
    await settle();
    expect(fake.callsOf("local_mkdir")).toHaveLength(0);
    expect(errorLine(w)).toBe("A file name cannot contain “/”: ../escape");
    w.unmount();
  });
});
