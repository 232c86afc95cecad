// The page's access to the backend's vault: the fixed secret names, the
// three vault operations over UTF-8 text, the vault's locked flag, the
// start-up question whether the vault had to start afresh, and the marking
// of the records whose secrets were lost then.

import { ref } from "vue";
import * as backend from "../backend/dataCommands";
import type { HostRecord, KeyRecord } from "./addressBookRecords";
import * as addressBook from "./addressBookStore";
import type { LostSecretRows } from "./addressBookStore";

/** True while the vault cannot be reached; the title bar shows a lock mark. */
export const secretsLocked = ref(false);

export const hostPasswordSecret = (id: number): string => `host:${id}:password`;
export const keyPrivateSecret = (id: number): string => `key:${id}:private`;
export const keyPassphraseSecret = (id: number): string => `key:${id}:passphrase`;
export const hidePinSecret = (): string => "app:hide-pin";
export const webdavPasswordSecret = (): string => "sync:webdav:password";
export const e2ePassphraseSecret = (): string => "sync:e2e:passphrase";

const encoder = new TextEncoder();
const decoder = new TextDecoder();

/** A secret's text as the bytes the vault stores. */
export function textToBytes(text: string): number[] {
  return Array.from(encoder.encode(text));
}

/** Stored bytes as text; invalid UTF-8 turns into U+FFFD. */
export function bytesToText(bytes: number[]): string {
  return decoder.decode(Uint8Array.from(bytes));
}

// Every vault call tells the lock mark whether the vault answered.
async function vaultCall<T>(request: () => Promise<T>): Promise<T> {
  try {
    const reply = await request();
    secretsLocked.value = false;
    return reply;
  } catch (err) {
    secretsLocked.value = true;
    throw err;
  }
}

export async function secretSet(name: string, text: string): Promise<void> {
  await vaultCall(() => backend.secretSet(name, textToBytes(text)));
}

/** The stored text, or null when nothing is stored under `name`. */
export async function secretGet(name: string): Promise<string | null> {
  const bytes = await vaultCall(() => backend.secretGet(name));
  return bytes === null ? null : bytesToText(bytes);
}

export async function secretRemove(name: string): Promise<void> {
  await vaultCall(() => backend.secretRemove(name));
}

/** Whether the vault had to start afresh, losing every stored secret. */
export async function openSecrets(): Promise<boolean> {
  const unlock = await vaultCall(backend.getVaultUnlock);
  return unlock.was_quarantined;
}

/** What the quarantine marking needs of the address book. */
export interface QuarantineRows {
  listHosts(): Promise<HostRecord[]>;
  listKeys(): Promise<KeyRecord[]>;
  markQuarantined(only: LostSecretRows): Promise<void>;
}

async function absent(name: string): Promise<boolean> {
  return (await secretGet(name)) === null;
}

/**
 * Marks the password hosts with a saved password and the keys whose secret
 * is not in the vault. A secret the user has entered again since the vault
 * started afresh keeps its record unmarked, however often this runs.
 */
export async function markLostSecrets(rows: QuarantineRows = addressBook): Promise<LostSecretRows> {
  const lost: LostSecretRows = { hostIds: [], keyIds: [] };
  for (const host of await rows.listHosts()) {
    if (host.auth_method === "password" && host.has_password && (await absent(hostPasswordSecret(host.id)))) {
      lost.hostIds.push(host.id);
    }
  }
  for (const key of await rows.listKeys()) {
    if (await absent(keyPrivateSecret(key.id))) lost.keyIds.push(key.id);
  }
  if (lost.hostIds.length > 0 || lost.keyIds.length > 0) await rows.markQuarantined(lost);
  return lost;
}
