import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { formatLogLine, formatLogValue, installConsoleHook } from "../src/app/consoleHook";
import { setShell } from "../src/shell";
import { FakeShell, flush } from "./support/fakeShell";

function namedFn() {}

describe("formatLogValue", () => {
  const err = new TypeError("bad thing");
  err.stack = "at here";
  const noStack = new Error("plain");
  noStack.stack = undefined;
  it.each([
    ["null", null, "null"],
    ["undefined", undefined, "undefined"],
    ["text", "hello", "hello"],
    ["number", 1.5, "1.5"],
    ["boolean", false, "false"],
    ["big integer", 12n, "12"],
    ["error with stack", err, "TypeError: bad thing\nat here"],
    ["error without stack", noStack, "Error: plain"],
    ["named function", namedFn, "[Function namedFn]"],
    ["anonymous function", (() => () => {})(), "[Function anonymous]"],
    ["object with big integer", { n: 5n, s: "x" }, '{"n":"5","s":"x"}'],
    ["symbol", Symbol("s"), "Symbol(s)"],
  ])("%s", (_n, value, text) => {
    expect(formatLogValue(value)).toBe(text);
  });

  it("masks fields named like secrets at any depth", () => {
    const text = formatLogValue({
      host: "box",
      auth: { kind: "key", private_key: "-----BEGIN", passphrase: "pp" },
      password: "hunter2",
      privateKey: "k",
    });
    expect(text).not.toMatch(/hunter2|BEGIN|"pp"|"k"/);
    expect(JSON.parse(text)).toEqual({
      host: "box", auth: { kind: "key", private_key: "***", passphrase: "***" }, password: "***", privateKey: "***",
    });
  });

  it("falls back to the plain text form when JSON fails", () => {
    const odd = { toJSON() { throw new Error("no"); }, toString: () => "odd thing" };
    expect(formatLogValue(odd)).toBe("odd thing");
  });

  it("sends an object given twice once and then [Circular]", () => {
    const o = { a: 1 };
    expect(formatLogLine(["x", o, o])).toBe('x {"a":1} [Circular]');
    const self: Record<string, unknown> = { a: 1 };
    self.me = self;
    expect(formatLogLine([self])).toBe('{"a":1,"me":"[Circular]"}');
  });
});

describe("installConsoleHook", () => {
  let fake: FakeShell;
  beforeEach(() => {
    fake = new FakeShell().install();
  });
  afterEach(() => setShell(null));

  it("calls the original method first and forwards every level without failing", async () => {
    const seen: string[] = [];
    const target = {
      log: (...a: unknown[]) => seen.push(`log ${a.join(",")}`),
      info: () => seen.push("info"),
      warn: () => seen.push("warn"),
      error: () => seen.push("error"),
      debug: () => seen.push("debug"),
    } as unknown as Console;
    installConsoleHook(target);
    fake.fail("frontend_log", "backend gone");
    target.log("a", 1);
    target.info();
    target.warn(null);
    target.error({ password: "x" });
    target.debug();
    await flush();
    expect(seen).toEqual(["log a,1", "info", "warn", "error", "debug"]);
    expect(fake.callsOf("frontend_log").map((c) => c.args)).toEqual([
      { level: "log", message: "a 1" },
      { level: "info", message: "" },
      { level: "warn", message: "null" },
      { level: "error", message: '{"password":"***"}' },
      { level: "debug", message: "" },
    ]);
  });
});
