// The host manager's views over a real SQLite (sql.js) with the project's
// migrations and a vault that keeps secrets in memory, as the backend's
// commands answer them.

import { vi } from "vitest";
import { FakeShell } from "../support/fakeShell";
import { SqliteBridge, TEST_DB_URL } from "../support/sqliteBridge";

export interface HomeFixture {
  bridge: SqliteBridge;
  fake: FakeShell;
  vault: Map<string, string>;
  store: typeof import("../../src/data/addressBookStore");
}

export async function openHomeFixture(): Promise<HomeFixture> {
  vi.resetModules();
  document.body.innerHTML = "";
  const bridge = await SqliteBridge.open();
  const vault = new Map<string, string>();
  const fake = new FakeShell("main");
  fake.sql = bridge.asSql();
  fake.reply("get_db_url", TEST_DB_URL);
  fake.on("secret_set", (args) => {
    vault.set(args.key as string, new TextDecoder().decode(Uint8Array.from(args.value as number[])));
    return null;
  });
  fake.on("secret_get", (args) => {
    const text = vault.get(args.key as string);
    return text === undefined ? null : Array.from(new TextEncoder().encode(text));
  });
  fake.on("secret_remove", (args) => {
    vault.delete(args.key as string);
    return null;
  });
  (await import("../../src/shell")).setShell(fake.asShell());
  await (await import("../../src/data/db")).openDb();
  return { bridge, fake, vault, store: await import("../../src/data/addressBookStore") };
}

/** The buttons whose text is exactly `text`, anywhere in the document (dialogs teleport to the body). */
export function buttonsNamed(text: string): HTMLButtonElement[] {
  return [...document.querySelectorAll("button")].filter((b) => b.textContent?.trim() === text) as HTMLButtonElement[];
}

export function clickButton(text: string): void {
  const [button] = buttonsNamed(text);
  if (!button) throw new Error(`no button "${text}" in ${document.body.innerHTML.slice(0, 400)}`);
  button.click();
}

export function typeInto(input: Element | null, text: string): void {
  if (!(input instanceof HTMLInputElement || input instanceof HTMLTextAreaElement)) throw new Error("not a text field");
  input.value = text;
  input.dispatchEvent(new Event("input"));
}
