// The page's one connection to the application database, opened at start-up
// through the shell's SQL bridge, plus the small services every writer of
// synced rows shares: timestamps, sync ids and the data-change listener.

import { getDbUrl } from "../backend/dataCommands";
import { shell, type SqlExecuteResult } from "../shell";

export type SqlValue = string | number | null;

/** The page's handle on the database; `path` is what the bridge answered on load. */
export class SqlConnection {
  constructor(readonly path: string) {}

  /** Parameters are "$1", "$2", ... in `values` order. */
  select<T = Record<string, unknown>>(query: string, values: SqlValue[] = []): Promise<T[]> {
    return shell().sql.select<T>(this.path, query, values);
  }

  execute(query: string, values: SqlValue[] = []): Promise<SqlExecuteResult> {
    return shell().sql.execute(this.path, query, values);
  }
}

export const DB_NOT_INITIALIZED = "db not initialized — call openDb() at startup";

let connection: SqlConnection | null = null;
// Two callers racing at start-up share one load instead of loading twice.
let opening: Promise<SqlConnection> | null = null;

export function openDb(): Promise<SqlConnection> {
  if (connection) return Promise.resolve(connection);
  if (!opening) {
    opening = loadConnection().finally(() => {
      opening = null;
    });
  }
  return opening;
}

async function loadConnection(): Promise<SqlConnection> {
  const url = await getDbUrl();
  const path = await shell().sql.load(url);
  connection = new SqlConnection(path);
  return connection;
}

export function getDb(): SqlConnection {
  if (!connection) throw new Error(DB_NOT_INITIALIZED);
  return connection;
}

/** The page clock as ISO 8601 UTC with milliseconds, e.g. "2026-03-04T05:06:07.089Z". */
export function nowIso(): string {
  return new Date().toISOString();
}

/** A random version-4 UUID in lower-case hyphenated form. */
export function newSyncId(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

type DataChangedListener = () => void;
let dataChangedListener: DataChangedListener | null = null;

/** One listener only (the sync engine's); a second registration replaces the first. */
export function setDataChangedListener(listener: DataChangedListener | null): void {
  dataChangedListener = listener;
}

export function notifyDataChanged(): void {
  dataChangedListener?.();
}
