// A stand-in for the native shell: records every invocation, answers from
// per-command handlers and delivers events to the page's listeners.

import type { DownloadEvent, Shell, UpdateInfo, Unlisten } from "../../src/shell";
import { setShell } from "../../src/shell";
import { checkCommand, checkEvent, checkReply } from "./commandContract";

export interface Invocation {
  cmd: string;
  args: Record<string, unknown>;
}

type Handler = (args: Record<string, unknown>) => unknown;

export class FakeShell {
  calls: Invocation[] = [];
  handlers = new Map<string, Handler>();
  listeners = new Map<string, Set<(payload: unknown) => void>>();
  label: string;
  closed = 0;
  destroyed = 0;
  /** Replaces the recording SQL stand-in, e.g. with a real SQLite bridge. */
  sql: Shell["sql"] | null = null;
  /** Progress the updater reports during a download, in order. */
  downloadEvents: DownloadEvent[] = [];

  constructor(label = "main") {
    this.label = label;
  }

  /** Answers `cmd` with the handler's value (a thrown value becomes a rejection). */
  on(cmd: string, handler: Handler): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  reply(cmd: string, value: unknown): this {
    return this.on(cmd, () => value);
  }

  fail(cmd: string, error: string): this {
    return this.on(cmd, () => {
      throw error;
    });
  }

  callsOf(cmd: string): Invocation[] {
    return this.calls.filter((c) => c.cmd === cmd);
  }

  emit(event: string, payload: unknown): void {
    checkEvent(event, payload);
    for (const l of [...(this.listeners.get(event) ?? [])]) l(payload);
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  private async invoke(cmd: string, args: object = {}): Promise<unknown> {
    const record = args as Record<string, unknown>;
    this.calls.push({ cmd, args: record });
    checkCommand(cmd);
    const handler = this.handlers.get(cmd);
    if (!handler) return null;
    // Handed on as it is (a promise is not awaited here), so the reply keeps its timing.
    const value = handler(record);
    checkReply(cmd, value);
    return value;
  }

  private async listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    const wrapped = (p: unknown) => handler(p);
    set.add(wrapped);
    return () => set!.delete(wrapped);
  }

  asShell(): Shell {
    const self = this;
    const win = (op: string) => () => self.invoke(`plugin:window|${op}`).then(() => undefined);
    return {
      invoke: <T>(cmd: string, args?: object) => this.invoke(cmd, args) as Promise<T>,
      listen: <T>(event: string, handler: (payload: T) => void) =>
        this.listen(event, handler as (p: unknown) => void),
      // What the native shell sends: the payload as JSON text.
      listenText: (event: string, handler: (text: string) => void) =>
        this.listen(event, (p) => handler(JSON.stringify(p))),
      emitTo: (target, event, payload) =>
        this.invoke("plugin:event|emit_to", { target, event, payload }).then(() => undefined),
      currentWindow: {
        get label() {
          return self.label;
        },
        close: async () => {
          self.closed++;
        },
        destroy: async () => {
          self.destroyed++;
        },
        minimize: win("minimize"),
        toggleMaximize: win("toggle_maximize"),
        isMaximized: async () => false,
        isFocused: async () => true,
        startDragging: win("start_dragging"),
        onResized: (h) => this.listen("window:resized", () => h()),
        onFocusChanged: (h) => this.listen("window:focus", (p) => h(Boolean((p as { focused: boolean }).focused))),
        onCloseRequested: (h) => this.listen("window:close_requested", () => void h({ preventDefault() {} })),
      },
      sql: this.sql ?? {
        load: (db) => this.invoke("plugin:sql|load", { db }) as Promise<string>,
        execute: async (db, query, values) => {
          await this.invoke("plugin:sql|execute", { db, query, values });
          return { rowsAffected: 0, lastInsertId: 0 };
        },
        select: async (db, query, values) => ((await this.invoke("plugin:sql|select", { db, query, values })) ?? []) as never,
        close: (db) => this.invoke("plugin:sql|close", { db }).then(() => undefined),
      },
      dialog: {
        open: async () => null,
        save: async () => null,
        alert: async () => {},
      },
      clipboard: {
        readText: async () => ((await this.invoke("plugin:clipboard-manager|read_text")) as string | null) ?? "",
        readImage: () => this.invoke("plugin:clipboard-manager|read_image"),
      },
      process: { restart: () => this.invoke("plugin:process|restart").then(() => undefined) },
      os: { type: async () => ((await this.invoke("plugin:os|type")) as string) ?? "linux" },
      updater: {
        check: () => this.invoke("plugin:updater|check") as Promise<UpdateInfo | null>,
        download: async (onProgress) => {
          for (const event of this.downloadEvents) onProgress(event);
          await this.invoke("plugin:updater|download");
        },
        install: () => this.invoke("plugin:updater|install").then(() => undefined),
      },
      app: { version: async () => "0.7.5" },
    };
  }

  install(): this {
    setShell(this.asShell());
    return this;
  }
}

/** Lets queued promise callbacks run. */
export async function flush(times = 5): Promise<void> {
  for (let i = 0; i < times; i++) await Promise.resolve();
}
