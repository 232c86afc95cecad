// Turning a saved host into a running connection: the host's credentials
// (from the vault, or asked for once through the credential prompt), its
// enabled forwards and its trusted fingerprint become the settings the
// backend connects with; the chosen mode decides whether a terminal, a
// terminal with a files panel, or a files panel alone opens.

import * as backend from "../backend/commandClient";
import type { SshAuthConfig, SshConnectConfig, SshForwardConfig } from "../backend/wireTypes";
import type { HostRecord } from "../data/addressBookRecords";
import * as addressBook from "../data/addressBookStore";
import { hostPasswordSecret, keyPassphraseSecret, keyPrivateSecret, secretGet, secretSet } from "../data/secrets";
import { terminalHost } from "../app/terminalHost";
import { openSftpTab, openSshTab } from "../stores/tabs/openTabs";
import { focusedTerminalId } from "../stores/tabs/paneQueries";
import { tabStoreView } from "../stores/tabs/tabStoreView";
import { watchConnect } from "./failedConnects";
import { requestSecret } from "./promptStore";

/** "both": terminal and files panel; "shell": terminal alone; "sftp": files panel alone. */
export type ConnectMode = "both" | "shell" | "sftp";

export const CONNECTION_CANCELLED = "Connection cancelled.";
export const NO_KEY_LINKED = "Host configured for key auth but no key is linked.";
export const PRIVATE_KEY_MISSING = "Private key missing from the vault — edit the key and re-paste.";

async function passwordAuth(host: HostRecord): Promise<SshAuthConfig> {
  const secret = hostPasswordSecret(host.id);
  const stored = await secretGet(secret);
  if (stored !== null) return { kind: "password", password: stored };
  const answer = await requestSecret(`Enter password for ${host.label}`, `${host.username}@${host.hostname}`);
  if (answer === null) throw new Error(CONNECTION_CANCELLED);
  if (answer.save) {
    await secretSet(secret, answer.value);
    await addressBook.markHostPasswordSaved(host.id);
  }
  return { kind: "password", password: answer.value };
}

async function keyLabel(keyId: number): Promise<string> {
  return (await addressBook.getKey(keyId))?.label ?? `#${keyId}`;
}

/** The stored passphrase, else the user's answer when the key is encrypted, else null. */
async function keyPassphrase(keyId: number, privateKey: string): Promise<string | null> {
  const secret = keyPassphraseSecret(keyId);
  const stored = await secretGet(secret);
  if (stored !== null) return stored;
  if (!(await backend.inspectSshKey(privateKey)).encrypted) return null;
  const answer = await requestSecret(`Enter passphrase for key "${await keyLabel(keyId)}"`, "This SSH key is password-protected.");
  if (answer === null) throw new Error(CONNECTION_CANCELLED);
  if (answer.save) {
    await secretSet(secret, answer.value);
    await addressBook.markKeyPassphraseSaved(keyId);
  }
  return answer.value;
}

async function keyAuth(host: HostRecord): Promise<SshAuthConfig> {
  if (host.key_id === null) throw new Error(NO_KEY_LINKED);
  const privateKey = await secretGet(keyPrivateSecret(host.key_id));
  if (privateKey === null) throw new Error(PRIVATE_KEY_MISSING);
  return { kind: "key", private_key: privateKey, passphrase: await keyPassphrase(host.key_id, privateKey) };
}

/** The host's authentication; asks the user when a needed secret is not stored. */
export function buildAuthConfig(host: HostRecord): Promise<SshAuthConfig> {
  if (host.auth_method === "agent") return Promise.resolve({ kind: "agent" });
  if (host.auth_method === "password") return passwordAuth(host);
  return keyAuth(host);
}

async function enabledForwards(hostId: number): Promise<SshForwardConfig[]> {
  const forwards = await addressBook.listPortForwards(hostId);
  return forwards
    .filter((f) => f.enabled)
    .map((f) => ({
      id: f.id,
      kind: f.kind,
      bind_host: f.bind_host,
      bind_port: f.bind_port,
      target_host: f.target_host,
      target_port: f.target_port,
    }));
}

/** What the backend connects with, carrying the host's own disable flags. */
export async function buildConnectConfig(host: HostRecord): Promise<SshConnectConfig> {
  const auth = await buildAuthConfig(host);
  return {
    host_id: host.id,
    label: host.label,
    hostname: host.hostname,
    port: host.port,
    username: host.username,
    auth,
    forwards: await enabledForwards(host.id),
    disable_sftp: host.disable_sftp,
    disable_ssh: host.disable_ssh,
    stored_fingerprint: host.host_fp_sha256,
  };
}

export function defaultConnectMode(host: Pick<HostRecord, "disable_ssh" | "disable_sftp">): ConnectMode {
  if (host.disable_ssh) return "sftp";
  return host.disable_sftp ? "shell" : "both";
}

/** The terminal area's whole grid and the cell size in device pixels, measured now. */
export function measuredTerminalSize(): { cols: number; rows: number; cellWidthPx: number; cellHeightPx: number } {
  const surface = terminalHost();
  const { cols, rows } = surface.hostGridSize();
  const cell = surface.cellMetrics();
  return {
    cols,
    rows,
    cellWidthPx: Math.round(cell.cellWidthPx * cell.dpr),
    cellHeightPx: Math.round(cell.cellHeightPx * cell.dpr),
  };
}

/** Opens the host in the mode (its default when none); rejects with the failing step's error. */
export async function connectHost(host: HostRecord, mode?: ConnectMode): Promise<void> {
  terminalHost().relayout(tabStoreView.activeId.value);
  const chosen = mode ?? defaultConnectMode(host);
  if (chosen === "sftp") {
    openSftpTab(host.id, host.label);
    return;
  }
  const size = measuredTerminalSize();
  const config = await buildConnectConfig(host);
  config.disable_sftp = chosen === "shell";
  config.disable_ssh = false;
  await openSshTab(config, size.cols, size.rows, size.cellWidthPx, size.cellHeightPx, host.id, host.label);
  // The new tab is active and its SSH pane focused.
  const pane = focusedTerminalId();
  if (pane !== null) watchConnect(pane, host.id);
  terminalHost().focusTerminalInput();
}
