// Stand-in for the page's vault access until the vault module lands here:
// the same operations and names, with no vault behind them. Nothing is
// quarantined, nothing is stored, and a write fails rather than pretend.

import { ref } from "vue";

/** True while the vault cannot be reached; the title bar shows a lock mark. */
export const secretsLocked = ref(false);

export const hostPasswordSecret = (id: number): string => `host:${id}:password`;
export const keyPrivateSecret = (id: number): string => `key:${id}:private`;
export const keyPassphraseSecret = (id: number): string => `key:${id}:passphrase`;
export const hidePinSecret = (): string => "app:hide-pin";
export const webdavPasswordSecret = (): string => "sync:webdav:password";
export const e2ePassphraseSecret = (): string => "sync:e2e:passphrase";

const NO_VAULT = "the vault is not available in this build";

export async function secretSet(name: string, text: string): Promise<void> {
  void name;
  void text;
  throw new Error(NO_VAULT);
}

export async function secretGet(name: string): Promise<string | null> {
  void name;
  return null;
}

export async function secretRemove(name: string): Promise<void> {
  void name;
}

/** Whether the vault had to start afresh, losing every stored secret. */
export async function openSecrets(): Promise<boolean> {
  return false;
}
