// The page's only door to the native shell. Only the typed wrappers under
// backend/ and the data layer under data/ call `shell()`; tests swap the
// whole surface with `setShell`.

/**
 * How an invoke's answer is handed over. With textInPieces, a long text of
 * the result (the pulled sync document) that came in several pieces stays an
 * array of them, for a reader that takes it piece by piece; joined, tens of
 * megabytes would become one string in one long task.
 */
export interface InvokeHow {
  textInPieces?: boolean;
}

/** What the native shell injects into every page before it runs. */
export interface TolmoBridge {
  label: string;
  invoke(cmd: string, args: object, how?: InvokeHow): Promise<unknown>;
  /** With asText, the handler gets the payload's JSON text instead of its value. */
  listen(event: string, handler: (payload: unknown) => void, asText?: boolean): number;
  unlisten(id: number): void;
  /** The platform, answered without a call: the allow-list grants no OS plugin command. */
  osType: string;
}

declare global {
  interface Window {
    __TOLMO__?: TolmoBridge;
  }
}

export type Unlisten = () => void;

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  directory?: boolean;
  multiple?: boolean;
  filters?: DialogFilter[];
}

export interface SaveDialogOptions {
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface SqlExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  date?: string | null;
  body?: string | null;
}

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data?: unknown };

/** Handed to a close-request handler; calling preventDefault keeps the window open. */
export interface CloseRequest {
  preventDefault(): void;
}

export interface CurrentWindow {
  label: string;
  close(): Promise<void>;
  destroy(): Promise<void>;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  isMaximized(): Promise<boolean>;
  isFocused(): Promise<boolean>;
  startDragging(): Promise<void>;
  onResized(handler: () => void): Promise<Unlisten>;
  onFocusChanged(handler: (focused: boolean) => void): Promise<Unlisten>;
  onCloseRequested(handler: (request: CloseRequest) => void | Promise<void>): Promise<Unlisten>;
}

export interface Shell {
  invoke<T = unknown>(cmd: string, args?: object, how?: InvokeHow): Promise<T>;
  /** Events reach a page only when they were emitted to its window or to all windows. */
  listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
  /** As listen, with the payload's JSON text, for a listener that reads it itself. */
  listenText(event: string, handler: (text: string) => void): Promise<Unlisten>;
  emitTo(label: string, event: string, payload: unknown): Promise<void>;
  currentWindow: CurrentWindow;
  sql: {
    load(url: string): Promise<string>;
    execute(db: string, query: string, values: unknown[]): Promise<SqlExecuteResult>;
    select<T = Record<string, unknown>>(db: string, query: string, values: unknown[]): Promise<T[]>;
    close(db: string): Promise<void>;
  };
  dialog: {
    open(options: OpenDialogOptions): Promise<string | string[] | null>;
    save(options: SaveDialogOptions): Promise<string | null>;
    alert(text: string): Promise<void>;
  };
  clipboard: {
    readText(): Promise<string>;
    readImage(): Promise<unknown>;
  };
  process: { restart(): Promise<void> };
  os: { type(): Promise<string> };
  updater: {
    check(): Promise<UpdateInfo | null>;
    /** Downloads and verifies the update the last check found. */
    download(onProgress: (event: DownloadEvent) => void): Promise<void>;
    /** Installs the downloaded update; the process restarts separately. */
    install(): Promise<void>;
  };
  app: { version(): Promise<string> };
}

function bridge(): TolmoBridge {
  const b = window.__TOLMO__;
  if (!b) throw new Error("shell bridge window.__TOLMO__ is missing");
  return b;
}

// Async so that a missing bridge reaches callers as a rejection, like any other failure.
async function bridgeInvoke<T>(cmd: string, args: object, how?: InvokeHow): Promise<T> {
  return (await bridge().invoke(cmd, args, how)) as T;
}

function plugin<T>(name: string, op: string, args: object = {}): Promise<T> {
  return bridgeInvoke<T>(`plugin:${name}|${op}`, args);
}

async function bridgeListen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  const b = bridge();
  const id = b.listen(event, (payload) => handler(payload as T));
  return () => b.unlisten(id);
}

async function bridgeListenText(event: string, handler: (text: string) => void): Promise<Unlisten> {
  const b = bridge();
  const id = b.listen(event, (text) => handler(text as string), true);
  return () => b.unlisten(id);
}

function bridgeWindow(): CurrentWindow {
  const win = (op: string) => plugin<void>("window", op);
  return {
    get label() {
      return bridge().label;
    },
    close: () => win("close"),
    destroy: () => win("destroy"),
    minimize: () => win("minimize"),
    toggleMaximize: () => win("toggle_maximize"),
    isMaximized: () => plugin<boolean>("window", "is_maximized"),
    isFocused: () => plugin<boolean>("window", "is_focused"),
    startDragging: () => win("start_dragging"),
    onResized: (handler) => bridgeListen("window:resized", () => handler()),
    onFocusChanged: (handler) =>
      bridgeListen<{ focused: boolean }>("window:focus", (p) => handler(Boolean(p?.focused))),
    onCloseRequested: (handler) =>
      bridgeListen("window:close_requested", () => {
        let prevented = false;
        // Nobody awaits an event listener: its failure is reported here.
        new Promise<void>((resolve) => resolve(handler({ preventDefault: () => (prevented = true) })))
          .then(() => (prevented ? undefined : win("destroy")))
          .catch((err) => console.error("window close failed:", err));
      }),
  };
}

function bridgeShell(): Shell {
  return {
    invoke: <T>(cmd: string, args: object = {}, how?: InvokeHow) => bridgeInvoke<T>(cmd, args, how),
    listen: bridgeListen,
    listenText: bridgeListenText,
    emitTo: (target, event, payload) => plugin("event", "emit_to", { target, event, payload }),
    currentWindow: bridgeWindow(),
    sql: {
      load: (db) => plugin("sql", "load", { db }),
      execute: async (db, query, values) => {
        const [rowsAffected, lastInsertId] = await plugin<[number, number]>("sql", "execute", {
          db,
          query,
          values,
        });
        return { rowsAffected, lastInsertId };
      },
      select: (db, query, values) => plugin("sql", "select", { db, query, values }),
      close: (db) => plugin("sql", "close", { db }),
    },
    dialog: {
      open: (options) => plugin("dialog", "open", { options }),
      save: (options) => plugin("dialog", "save", { options }),
      alert: (text) => plugin("dialog", "message", { message: text }),
    },
    clipboard: {
      readText: () => plugin("clipboard-manager", "read_text"),
      readImage: () => plugin("clipboard-manager", "read_image"),
    },
    process: { restart: () => plugin("process", "restart") },
    os: { type: async () => bridge().osType },
    updater: {
      check: () => plugin("updater", "check"),
      download: async (onProgress) => {
        const stop = await bridgeListen<DownloadEvent>("updater:progress", onProgress);
        try {
          await plugin("updater", "download");
        } finally {
          stop();
        }
      },
      install: () => plugin<void>("updater", "install").then(() => undefined),
    },
    app: { version: () => plugin("app", "version") },
  };
}

let current: Shell | null = null;

export function shell(): Shell {
  if (!current) current = bridgeShell();
  return current;
}

/** Replaces the shell (tests); null goes back to the injected bridge. */
export function setShell(replacement: Shell | null): void {
  current = replacement;
}
