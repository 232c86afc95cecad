import { mount } from "@vue/test-utils";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { nextTick } from "vue";
import { FakeShell, flush } from "../support/fakeShell";
import { SqliteBridge, TEST_DB_URL } from "../support/sqliteBridge";
import { importTabStore, type TabStore } from "../support/tabStore";

let fake: FakeShell;
let store: TabStore;
let state: typeof import("../../src/palette/paletteState");
let nextId: number;
let focusCount: number;

beforeEach(async () => {
  vi.resetModules();
  document.body.innerHTML = "";
  nextId = 100;
  focusCount = 0;
  fake = new FakeShell();
  fake.on("spawn_tab", () => ++nextId);
  (await import("../../src/shell")).setShell(fake.asShell());
  (await import("../../src/app/terminalHost")).setTerminalHost({
    hostGridSize: () => ({ cols: 80, rows: 24 }),
    cellMetrics: () => ({ cellWidthPx: 8, cellHeightPx: 16, dpr: 1 }),
    autoSplitDirection: () => "h",
    relayout: () => {},
    setBodyBackground: () => {},
    focusTerminalInput: () => focusCount++,
  });
  store = await importTabStore();
  state = await import("../../src/palette/paletteState");
  const { registerCommandSource } = await import("../../src/palette/paletteCommand");
  registerCommandSource((await import("../../src/palette/builtinCommands")).builtinCommands);
});

async function openPalette() {
  const CommandPalette = (await import("../../src/palette/CommandPalette.vue")).default;
  const wrapper = mount(CommandPalette, { attachTo: document.body });
  state.openPalette();
  await flush(10);
  await nextTick();
  const input = () => document.querySelector<HTMLInputElement>(".palette-input")!;
  const rows = () => [...document.querySelectorAll(".palette-list > div")].map((e) =>
    e.classList.contains("palette-header") ? `# ${e.textContent}` : e.querySelector(".palette-title")!.textContent);
  const key = async (k: string, extra: KeyboardEventInit = {}) => {
    input().dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true, ...extra }));
    await flush(10);
    await nextTick();
  };
  const type = async (text: string) => {
    input().value = text;
    input().dispatchEvent(new Event("input"));
    await nextTick();
  };
  const selectedTitle = () => document.querySelector(".palette-row.selected .palette-title")?.textContent;
  return { wrapper, rows, key, type, selectedTitle, input };
}

describe("the command palette", () => {
  async function useDatabase() {
    fake.sql = (await SqliteBridge.open()).asSql();
    fake.reply("get_db_url", TEST_DB_URL);
    (await import("../../src/shell")).setShell(fake.asShell());
    await (await import("../../src/data/db")).openDb();
    return import("../../src/data/addressBookStore");
  }

  it("lists saved hosts, then their modes with the default marked, and connects in the chosen mode", async () => {
    const book = await useDatabase();
    const host = { port: 22, username: "ada", auth_method: "agent" as const, has_password: false, disable_ssh: false };
    await book.saveHost({ ...host, label: "zeta", hostname: "z.example", disable_sftp: false });
    const alpha = await book.saveHost({ ...host, label: "alpha", hostname: "a.example", port: 2222, disable_sftp: true });
    fake.on("connect_ssh_host", () => ++nextId);
    const p = await openPalette();
    await p.type("connect to ssh");
    await p.key("Enter");
    expect(p.rows()).toEqual(["alpha", "zeta"]);
    expect(document.querySelector(".palette-row .palette-subtitle")!.textContent).toBe("ada@a.example:2222");
    await p.key("Enter");
    expect(p.rows()).toEqual(["Shell + Files", "Shell only  (default)", "Files only"]);
    expect(p.input().placeholder).toBe("Connect to alpha…");
    await p.key("Enter");
    await flush(20);
    const config = (fake.callsOf("connect_ssh_host")[0].args.args as { config: Record<string, unknown> }).config;
    expect(config).toMatchObject({ host_id: alpha, disable_sftp: false });
    expect(state.paletteOpen.value).toBe(false);
  });

  it("draws a level of many hosts in slices, and the arrow keys still reach its last row", async () => {
    const book = await useDatabase();
    const host = { port: 22, username: "ada", auth_method: "agent" as const, has_password: false, disable_ssh: false, disable_sftp: false };
    for (let i = 0; i < 400; i++) await book.saveHost({ ...host, label: `host-${String(i).padStart(3, "0")}`, hostname: `h${i}.example` });
    const p = await openPalette();
    await p.type("connect to ssh");
    await p.key("Enter");
    expect(p.rows().length).toBeLessThan(400);
    expect(p.rows()[0]).toBe("host-000");
    await p.key("ArrowUp");
    expect(p.selectedTitle()).toBe("host-399");
    await vi.waitFor(() => expect(p.rows()).toHaveLength(400));
  });

  it("keeps what is typed while a level is loading, and Enter waits for the level", async () => {
    let arrive!: (commands: { id: string; title: string; perform: () => void }[]) => void;
    const ran: string[] = [];
    const { registerCommandSource } = await import("../../src/palette/paletteCommand");
    registerCommandSource(() => [{ id: "slow", title: "Slow level", children: () => new Promise((r) => { arrive = r; }) }]);
    const p = await openPalette();
    await p.type("slow level");
    await p.key("Enter");
    await p.type("omeg");
    await p.key("Enter");
    arrive(["alpha", "omega"].map((title) => ({ id: title, title, perform: () => { ran.push(title); } })));
    await flush(10);
    await nextTick();
    expect(p.input().value).toBe("omeg");
    expect(p.rows()).toEqual(["omega"]);
    expect(ran).toEqual([]);
    await p.key("Enter");
    expect(ran).toEqual(["omega"]);
  });

  it("without saved hosts offers the way Home", async () => {
    await useDatabase();
    await store.openTerminalTab(80, 24, 8, 16);
    const p = await openPalette();
    await p.type("connect to ssh");
    await p.key("Enter");
    expect(p.rows()).toEqual(["No saved hosts"]);
    await p.key("Enter");
    expect(store.tabStoreView.activeId.value).toBe(0);
  });

  it("on Home lists its sections in order and leaves out what needs a workspace", async () => {
    const p = await openPalette();
    const rows = p.rows();
    expect(rows.filter((r) => r!.startsWith("# "))).toEqual(["# Create", "# Panels", "# SSH", "# Navigate"]);
    for (const absent of ["Split Right", "Close Tab", "Open File Browser", "Close Focused Pane"]) expect(rows).not.toContain(absent);
    await p.type("terminal");
    expect(p.rows().some((r) => r!.startsWith("# "))).toBe(false);
    await p.type("new terminal…");
    await p.key("Enter");
    expect(p.rows()).toEqual(["New Tab"]);
    expect(document.querySelector(".palette-chip")!.textContent).toBe("New Terminal…");
    await p.key("Enter");
    expect(p.rows()).toEqual(["Home Directory", "Choose Folder…"]);
  });

  it("in a workspace offers splits and closing; Backspace on an empty nested query goes back", async () => {
    await store.openTerminalTab(80, 24, 8, 16);
    const p = await openPalette();
    expect(p.rows().filter((r) => r!.startsWith("# "))).toEqual(["# Create", "# Panels", "# Layout", "# SSH", "# Navigate", "# Tab"]);
    await p.type("switch to");
    await p.key("Enter");
    expect(p.rows()).toEqual(["Home", "Terminal"]);
    expect([...document.querySelectorAll(".palette-row")].map((r) => r.querySelector(".palette-subtitle")?.textContent ?? null))
      .toEqual([null, "Current tab"]);
    await p.key("ArrowUp");
    expect(p.selectedTitle()).toBe("Terminal");
    await p.key("Backspace");
    expect(document.querySelector(".palette-chip")).toBeNull();
    await p.key("Backspace");
    expect(state.paletteOpen.value).toBe(true);
    await p.key("Escape");
    expect(state.paletteOpen.value).toBe(false);
    expect(focusCount).toBeGreaterThan(0);
  });

  it("runs the chosen split and closes", async () => {
    await store.openTerminalTab(80, 24, 8, 16);
    const p = await openPalette();
    await p.type("split");
    expect(p.rows().slice(0, 2)).toEqual(["Split Down", "Split Right"]);
    await p.key("Enter");
    await flush(10);
    expect(fake.callsOf("spawn_tab")).toHaveLength(2);
    expect(state.paletteOpen.value).toBe(false);
    const ws = (await import("../../src/layout/workspaceRegistry")).getWorkspace(store.tabStoreView.activeId.value)!;
    expect(ws.root).toMatchObject({ kind: "split", dir: "v", a: { tabId: 101 }, b: { tabId: 102 } });
  });

  it("tells a failed command in a toast and closes", async () => {
    await store.openTerminalTab(80, 24, 8, 16);
    const { toastQueue } = await import("../../src/stores/toasts");
    const p = await openPalette();
    fake.on("spawn_tab", () => {
      throw "pty error: out of ptys";
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await p.type("split right");
    await p.key("Enter");
    await flush(10);
    expect(state.paletteOpen.value).toBe(false);
    expect(toastQueue.value).toMatchObject([
      { kind: "error", host: "Command palette", title: "Split Right failed", detail: "pty error: out of ptys" },
    ]);
    expect(error).toHaveBeenCalledWith("command failed:", "pty error: out of ptys");
  });

  it("closes on the palette chord", async () => {
    const p = await openPalette();
    await p.key("k", { ctrlKey: true });
    expect(state.paletteOpen.value).toBe(false);
  });
});
