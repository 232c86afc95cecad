// Copies the page's console output to the backend's standard error. Fields
// named like secrets are masked before anything leaves the page.

import { frontendLog } from "../backend/commandClient";

const LEVELS = ["log", "info", "warn", "error", "debug"] as const;
export type LogLevel = (typeof LEVELS)[number];

const SECRET_FIELD = /pass(word|phrase)|private[_\s-]?key|secret/i;
const MASK = "***";

function jsonText(value: object, seen: Set<object>): string {
  return JSON.stringify(value, function (this: unknown, key, v: unknown) {
    if (key !== "" && SECRET_FIELD.test(key)) return MASK;
    if (typeof v === "bigint") return v.toString();
    if (typeof v === "object" && v !== null && key !== "") {
      if (seen.has(v)) return "[Circular]";
      seen.add(v);
    }
    return v;
  });
}

function plainText(value: unknown): string {
  try {
    return String(value);
  } catch {
    return "[Unserializable]";
  }
}

export function formatLogValue(value: unknown, seen: Set<object> = new Set()): string {
  if (value === null) return "null";
  if (value === undefined) return "undefined";
  switch (typeof value) {
    case "string":
      return value;
    case "number":
    case "boolean":
    case "bigint":
      return String(value);
    case "function":
      return `[Function ${value.name || "anonymous"}]`;
    case "object":
      break;
    default:
      return plainText(value);
  }
  if (value instanceof Error) {
    return `${value.name}: ${value.message}` + (value.stack ? `\n${value.stack}` : "");
  }
  if (seen.has(value)) return "[Circular]";
  seen.add(value);
  try {
    return jsonText(value, seen);
  } catch {
    return plainText(value);
  }
}

/** One set of already-seen objects is shared by all arguments of one call. */
export function formatLogLine(args: unknown[]): string {
  const seen = new Set<object>();
  return args.map((a) => formatLogValue(a, seen)).join(" ");
}

// Async, so that a failure to even send reaches the hook as a rejection.
async function forward(level: LogLevel, message: string): Promise<void> {
  await frontendLog(level, message);
}

export function installConsoleHook(target: Console = console): void {
  for (const level of LEVELS) {
    const original = target[level].bind(target);
    target[level] = (...args: unknown[]) => {
      original(...args);
      const message = formatLogLine(args);
      // Never awaited and never reported, so the hook cannot feed itself.
      forward(level, message).catch(() => {});
    };
  }
}
