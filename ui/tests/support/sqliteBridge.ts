// The shell's SQL bridge over a real SQLite (sql.js) holding the project's
// migrations, for page tests. Statements bind "$1", "$2", ... by name, as the
// shell does, and a test can make chosen statements fail or lose their id.

import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import initSqlJs, { type Database, type SqlValue } from "sql.js";
import type { Shell, SqlExecuteResult } from "../../src/shell";

const MIGRATIONS_DIR = join(__dirname, "../../../migrations");

export const TEST_DB_URL = "sqlite:/tmp/tolmo-test/tolmo.db";

export class SqliteBridge {
  statements: string[] = [];
  private failures: { match: RegExp; error: string }[] = [];
  private idless: RegExp[] = [];

  private constructor(readonly db: Database) {}

  static async open(): Promise<SqliteBridge> {
    const SQL = await initSqlJs();
    const db = new SQL.Database();
    for (const file of readdirSync(MIGRATIONS_DIR).filter((f) => f.endsWith(".sql")).sort()) {
      db.exec(readFileSync(join(MIGRATIONS_DIR, file), "utf8"));
    }
    // The page's connection does not enforce foreign keys; cascades are the page's.
    db.exec("PRAGMA foreign_keys = OFF");
    return new SqliteBridge(db);
  }

  /** Statements matching `match` fail with `error` until cleared. */
  failOn(match: RegExp, error: string): this {
    this.failures.push({ match, error });
    return this;
  }

  /** Inserts matching `match` answer without a row id. */
  dropIdOf(match: RegExp): this {
    this.idless.push(match);
    return this;
  }

  clearFaults(): void {
    this.failures = [];
    this.idless = [];
  }

  /** Runs a statement directly, outside the page's bridge (fixtures and checks). */
  rows<T = Record<string, unknown>>(query: string, values: SqlValue[] = []): T[] {
    const stmt = this.db.prepare(query);
    try {
      stmt.bind(values);
      const out: T[] = [];
      while (stmt.step()) out.push(stmt.getAsObject() as T);
      return out;
    } finally {
      stmt.free();
    }
  }

  private prepare(query: string, values: unknown[]) {
    this.statements.push(query);
    const failure = this.failures.find((f) => f.match.test(query));
    if (failure) throw failure.error;
    const highest = Math.max(0, ...[...query.matchAll(/\$(\d+)/g)].map((m) => Number(m[1])));
    if (highest > values.length) throw `statement parameter $${highest} has no value`;
    const named: Record<string, SqlValue> = {};
    values.forEach((v, i) => (named[`$${i + 1}`] = v as SqlValue));
    const stmt = this.db.prepare(query);
    stmt.bind(named);
    return stmt;
  }

  private execute(query: string, values: unknown[]): SqlExecuteResult {
    const stmt = this.prepare(query, values);
    try {
      stmt.step();
    } finally {
      stmt.free();
    }
    const rowsAffected = this.db.getRowsModified();
    const inserted = /^\s*INSERT/i.test(query) && !this.idless.some((m) => m.test(query));
    const lastInsertId = inserted ? Number(this.db.exec("SELECT last_insert_rowid()")[0].values[0][0]) : 0;
    return { rowsAffected, lastInsertId };
  }

  private select(query: string, values: unknown[]): Record<string, unknown>[] {
    const stmt = this.prepare(query, values);
    try {
      const out: Record<string, unknown>[] = [];
      while (stmt.step()) out.push(stmt.getAsObject());
      return out;
    } finally {
      stmt.free();
    }
  }

  asSql(): Shell["sql"] {
    return {
      load: async (url) => {
        if (url !== TEST_DB_URL) throw `only the application's database can be loaded, not ${url}`;
        return url;
      },
      execute: async (_db, query, values) => this.execute(query, values),
      select: async (_db, query, values) => this.select(query, values) as never,
      close: async () => {},
    };
  }
}
