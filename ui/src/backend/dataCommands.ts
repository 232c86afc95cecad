// The backend commands under the page's data layer: where the database is,
// and the vault's secrets as bytes under their names.

import { call, run } from "./invokeCommand";
import type { VaultUnlock } from "./wireTypes";

export const getDbUrl = () => call<string>("get_db_url");
export const getVaultUnlock = () => call<VaultUnlock>("get_vault_unlock");
export const secretSet = (key: string, value: number[]) => run("secret_set", { key, value });
/** Null when nothing is stored under `key`. */
export const secretGet = (key: string) => call<number[] | null>("secret_get", { key });
export const secretRemove = (key: string) => run("secret_remove", { key });
