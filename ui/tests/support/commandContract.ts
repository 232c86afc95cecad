// What the backend's own writers produce (see commandContractFile.ts): the
// names of its commands, and real replies and events. The fake shell holds
// every command it is asked for and every reply and event it gives to them,
// so a stand-in that drifts from the backend fails the test that uses it.
// Until a contract is held to (outside ctest, or in a page bundled for a
// benchmark) nothing is checked. No Node module here: the fake shell that
// imports this also runs inside a browser.

export interface Contract {
  commands: string[];
  replies: Record<string, unknown>;
  events: Record<string, unknown>;
}

let contract: Contract | null = null;
let commands = new Set<string>();
const violations: string[] = [];

export function holdToContract(next: Contract | null): void {
  contract = next;
  commands = new Set(next?.commands ?? []);
}

function kind(value: unknown): string {
  return Array.isArray(value) ? "array" : value === null ? "null" : typeof value;
}

// Where `fake` differs from `real` in shape: a key the backend never writes,
// or a value of another JSON type. Null stands for an absent optional value
// on either side; an empty object or array of the backend's says nothing of
// its members.
export function shapeDifferences(fake: unknown, real: unknown, at = ""): string[] {
  if (fake === null || real === null || fake === undefined) return [];
  if (kind(fake) !== kind(real)) return [`${at || "the value"} is ${kind(fake)}, the backend writes ${kind(real)}`];
  if (Array.isArray(fake) && Array.isArray(real)) {
    if (real.length === 0) return [];
    return fake.flatMap((item, i) => shapeDifferences(item, real[0], `${at}[${i}]`));
  }
  if (kind(fake) === "object") {
    const realObject = real as Record<string, unknown>;
    if (Object.keys(realObject).length === 0) return [];
    return Object.entries(fake as Record<string, unknown>).flatMap(([key, value]) =>
      key in realObject
        ? shapeDifferences(value, realObject[key], `${at}.${key}`)
        : [`${at}.${key} is not written by the backend (it writes ${Object.keys(realObject).join(", ")})`]);
  }
  return [];
}

function isBackendCommand(cmd: string): boolean {
  return !cmd.startsWith("plugin:");
}

export function checkCommand(cmd: string): void {
  if (contract && isBackendCommand(cmd) && !commands.has(cmd)) violations.push(`the backend has no command "${cmd}"`);
}

export function checkReply(cmd: string, value: unknown): void {
  if (!contract || !(cmd in contract.replies) || value instanceof Promise) return;
  for (const d of shapeDifferences(value, contract.replies[cmd])) violations.push(`reply to ${cmd}: ${d}`);
}

export function checkEvent(event: string, payload: unknown): void {
  if (!contract || !(event in contract.events)) return;
  for (const d of shapeDifferences(payload, contract.events[event])) violations.push(`event ${event}: ${d}`);
}

/** The differences found since the last call, which it forgets. */
export function takeViolations(): string[] {
  return violations.splice(0);
}
