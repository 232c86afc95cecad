import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installDragRegion } from "../src/app/windowDragRegion";
import { setShell, shell, type TolmoBridge } from "../src/shell";
import { flush } from "./support/fakeShell";

interface Sent {
  cmd: string;
  args: object;
}

let sent: Sent[];
let replies: Record<string, unknown>;
let handlers: Map<number, { event: string; handler: (p: unknown) => void }>;

function deliver(event: string, payload: unknown): void {
  for (const h of handlers.values()) if (h.event === event) h.handler(payload);
}

beforeEach(() => {
  sent = [];
  replies = {};
  handlers = new Map();
  let nextId = 0;
  const bridge: TolmoBridge = {
    label: "window-2",
    osType: "linux",
    invoke: async (cmd, args) => {
      sent.push({ cmd, args });
      const reply = replies[cmd];
      if (reply instanceof Error) throw reply;
      return reply ?? null;
    },
    listen: (event, handler) => {
      handlers.set(++nextId, { event, handler });
      return nextId;
    },
    unlisten: (id) => void handlers.delete(id),
  };
  window.__TOLMO__ = bridge;
  setShell(null);
});
afterEach(() => {
  delete window.__TOLMO__;
  setShell(null);
});

describe("shell bridge adapter", () => {
  it.each([
    ["backend command", () => shell().invoke("get_config"), "get_config", {}],
    ["sql load", () => shell().sql.load("sqlite:/d/tolmo.db"), "plugin:sql|load", { db: "sqlite:/d/tolmo.db" }],
    ["sql select", () => shell().sql.select("h", "SELECT $1", [1]), "plugin:sql|select", { db: "h", query: "SELECT $1", values: [1] }],
    ["sql close", () => shell().sql.close("h"), "plugin:sql|close", { db: "h" }],
    ["emit to a window", () => shell().emitTo("main", "xdrag:leave", { a: 1 }), "plugin:event|emit_to", { target: "main", event: "xdrag:leave", payload: { a: 1 } }],
    ["window close", () => shell().currentWindow.close(), "plugin:window|close", {}],
    ["window minimize", () => shell().currentWindow.minimize(), "plugin:window|minimize", {}],
    ["window maximize toggle", () => shell().currentWindow.toggleMaximize(), "plugin:window|toggle_maximize", {}],
    ["window is maximized", () => shell().currentWindow.isMaximized(), "plugin:window|is_maximized", {}],
    ["window is focused", () => shell().currentWindow.isFocused(), "plugin:window|is_focused", {}],
    ["open dialog", () => shell().dialog.open({ directory: true }), "plugin:dialog|open", { options: { directory: true } }],
    ["save dialog", () => shell().dialog.save({ defaultPath: "a.tolmo" }), "plugin:dialog|save", { options: { defaultPath: "a.tolmo" } }],
    ["message box", () => shell().dialog.alert("done"), "plugin:dialog|message", { message: "done" }],
    ["clipboard text", () => shell().clipboard.readText(), "plugin:clipboard-manager|read_text", {}],
    ["clipboard image", () => shell().clipboard.readImage(), "plugin:clipboard-manager|read_image", {}],
    ["restart", () => shell().process.restart(), "plugin:process|restart", {}],
    ["update check", () => shell().updater.check(), "plugin:updater|check", {}],
    ["update install", () => shell().updater.install(), "plugin:updater|install", {}],
    ["app version", () => shell().app.version(), "plugin:app|version", {}],
  ] as [string, () => Promise<unknown>, string, object][])("%s", async (_n, op, cmd, args) => {
    await op();
    expect(sent).toEqual([{ cmd, args }]);
  });

  it("hands the download's progress events to the caller until the download ends", async () => {
    const seen: unknown[] = [];
    let finish!: () => void;
    window.__TOLMO__!.invoke = async (cmd, args) => {
      sent.push({ cmd, args });
      deliver("updater:progress", { event: "Started", data: { contentLength: 10 } });
      await new Promise<void>((resolve) => (finish = resolve));
      return null;
    };
    const download = shell().updater.download((e) => seen.push(e));
    await flush();
    deliver("updater:progress", { event: "Progress", data: { chunkLength: 4 } });
    finish();
    await download;
    deliver("updater:progress", { event: "Finished" });
    expect(sent).toEqual([{ cmd: "plugin:updater|download", args: {} }]);
    expect(seen).toEqual([{ event: "Started", data: { contentLength: 10 } }, { event: "Progress", data: { chunkLength: 4 } }]);
    expect([...handlers.values()].filter((h) => h.event === "updater:progress")).toEqual([]);
  });

  it("answers the OS type from the bridge without a call", async () => {
    await expect(shell().os.type()).resolves.toBe("linux");
    expect(sent).toEqual([]);
  });

  it("turns the SQL execute pair into named fields", async () => {
    replies["plugin:sql|execute"] = [3, 17];
    await expect(shell().sql.execute("h", "DELETE FROM t", [])).resolves.toEqual({ rowsAffected: 3, lastInsertId: 17 });
  });

  it("reads the label from the bridge and unlistens by id", async () => {
    expect(shell().currentWindow.label).toBe("window-2");
    const got: unknown[] = [];
    const stop = await shell().listen("terminal:exit", (p) => got.push(p));
    deliver("terminal:exit", 1);
    stop();
    deliver("terminal:exit", 2);
    expect(got).toEqual([1]);
    expect(handlers.size).toBe(0);
  });

  it("passes the focus flag and destroys a window whose close was not prevented", async () => {
    const focus: boolean[] = [];
    await shell().currentWindow.onFocusChanged((f) => focus.push(f));
    deliver("window:focus", { focused: false });
    expect(focus).toEqual([false]);
    let keepOpen = true;
    await shell().currentWindow.onCloseRequested((req) => {
      if (keepOpen) req.preventDefault();
    });
    deliver("window:close_requested", null);
    await flush();
    expect(sent.map((s) => s.cmd)).toEqual([]);
    keepOpen = false;
    deliver("window:close_requested", null);
    await flush();
    expect(sent.map((s) => s.cmd)).toEqual(["plugin:window|destroy"]);
  });

  it("reports a close the window could not carry out instead of leaving it unhandled", async () => {
    // As a page whose window is going: the shell no longer takes its calls.
    replies["plugin:window|destroy"] = new Error("InvalidAccessError: The object does not support the operation or argument.");
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const stop = await shell().currentWindow.onCloseRequested(async () => {
      throw new Error("prepare_window_close got no answer from the shell");
    });
    deliver("window:close_requested", null);
    stop();
    await shell().currentWindow.onCloseRequested(() => {});
    deliver("window:close_requested", null);
    await flush();
    expect(logged.mock.calls.map((c) => [c[0], String(c[1])])).toEqual([
      ["window close failed:", "Error: prepare_window_close got no answer from the shell"],
      ["window close failed:", "Error: InvalidAccessError: The object does not support the operation or argument."],
    ]);
    logged.mockRestore();
  });

  it("moves the window from a drag region and maximizes on a double click", () => {
    const stop = installDragRegion(document);
    document.body.innerHTML = '<div data-tolmo-drag-region><span id="inner"></span></div><p id="outside"></p>';
    const inner = document.getElementById("inner")!;
    inner.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, detail: 1 }));
    document.getElementById("outside")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, detail: 1 }));
    inner.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 2, detail: 1 }));
    inner.dispatchEvent(new MouseEvent("dblclick", { bubbles: true, button: 0, detail: 2 }));
    stop();
    inner.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, detail: 1 }));
    expect(sent.map((s) => s.cmd)).toEqual(["plugin:window|start_dragging", "plugin:window|toggle_maximize"]);
  });

  it("rejects with the missing bridge's name", async () => {
    delete window.__TOLMO__;
    await expect(shell().invoke("get_config")).rejects.toThrow("shell bridge window.__TOLMO__ is missing");
    await expect(shell().listen("terminal:exit", () => {})).rejects.toThrow("window.__TOLMO__");
  });
});
