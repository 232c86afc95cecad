// Where the sync settings live: the plain ones in sync_meta, shared by every
// window, and the WebDAV password and the encryption passphrase in the vault.

import { getDb } from "../data/db";
import { e2ePassphraseSecret, secretGet, secretRemove, secretSet, webdavPasswordSecret } from "../data/secrets";
import { syncWebdavTest } from "../backend/commandClient";
import type { WebdavParams } from "../backend/wireTypes";

export interface SyncSettings {
  enabled: boolean;
  url: string;
  username: string;
  password: string;
  passphrase: string;
  intervalMinutes: number;
}

export const DEFAULT_INTERVAL_MINUTES = 5;
export const URL_REQUIRED = "A WebDAV URL is required to enable sync.";
export const PASSPHRASE_REQUIRED = "An encryption passphrase is required to enable sync.";

export async function readSyncMeta(key: string): Promise<string | null> {
  const rows = await getDb().select<{ value: string }>("SELECT value FROM sync_meta WHERE key = $1", [key]);
  return rows.length ? rows[0].value : null;
}

export async function writeSyncMeta(key: string, value: string): Promise<void> {
  await getDb().execute("INSERT OR REPLACE INTO sync_meta (key, value) VALUES ($1, $2)", [key, value]);
}

/** A stored interval as minutes: 0 or not a number reads as the default, anything else at least 1. */
export function intervalFromText(value: string | null): number {
  const minutes = Number(value);
  if (value === null || minutes === 0 || Number.isNaN(minutes)) return DEFAULT_INTERVAL_MINUTES;
  return Math.max(1, minutes);
}

async function secretOrEmpty(name: string): Promise<string> {
  try {
    return (await secretGet(name)) ?? "";
  } catch {
    return "";
  }
}

export async function loadSyncSettings(): Promise<SyncSettings> {
  const [enabled, url, username, interval, password, passphrase] = await Promise.all([
    readSyncMeta("enabled"),
    readSyncMeta("url"),
    readSyncMeta("username"),
    readSyncMeta("interval_minutes"),
    secretOrEmpty(webdavPasswordSecret()),
    secretOrEmpty(e2ePassphraseSecret()),
  ]);
  return {
    enabled: enabled === "1",
    url: url ?? "",
    username: username ?? "",
    password,
    passphrase,
    intervalMinutes: intervalFromText(interval),
  };
}

async function storeSecret(name: string, value: string): Promise<void> {
  if (value !== "") {
    await secretSet(name, value);
    return;
  }
  try {
    await secretRemove(name);
  } catch {
    // Nothing stored is what was asked for.
  }
}

/** Validates and stores the settings; the engine then takes them up. */
export async function storeSyncSettings(settings: SyncSettings): Promise<void> {
  if (settings.enabled && settings.url.trim() === "") throw new Error(URL_REQUIRED);
  if (settings.enabled && settings.passphrase === "") throw new Error(PASSPHRASE_REQUIRED);
  await writeSyncMeta("enabled", settings.enabled ? "1" : "0");
  await writeSyncMeta("url", settings.url.trim());
  await writeSyncMeta("username", settings.username.trim());
  await writeSyncMeta("interval_minutes", String(storedInterval(settings.intervalMinutes)));
  await storeSecret(webdavPasswordSecret(), settings.password);
  await storeSecret(e2ePassphraseSecret(), settings.passphrase);
}

export function storedInterval(minutes: number): number {
  const whole = Math.round(Number(minutes));
  return Number.isFinite(whole) ? Math.max(1, whole) : DEFAULT_INTERVAL_MINUTES;
}

export function webdavParams(settings: SyncSettings): WebdavParams {
  return { url: settings.url.trim(), username: settings.username.trim(), password: settings.password };
}

export async function testSyncConnection(settings: SyncSettings): Promise<void> {
  await syncWebdavTest(webdavParams(settings));
}
