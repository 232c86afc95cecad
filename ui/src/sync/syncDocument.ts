// The shape of the one document every device shares through the WebDAV
// folder: keys, groups and hosts by sync id, and deletion records. Id maps
// have no prototype, so an id such as "__proto__" or "toString" is an
// ordinary member and never reaches Object.prototype.

import type { AuthMethod, ForwardKind } from "../data/addressBookRecords";

export type IdMap<T> = Record<string, T>;

export interface SyncKeyEntry {
  label: string;
  public_key: string | null;
  has_passphrase: boolean;
  private_key: string | null;
  passphrase: string | null;
  created_at: string;
  updated_at: string;
}

export interface SyncGroupEntry {
  label: string;
  parent: string | null;
  hidden: boolean;
  created_at: string;
  updated_at: string;
}

export interface SyncForwardEntry {
  kind: ForwardKind;
  bind_host: string;
  bind_port: number;
  target_host: string | null;
  target_port: number | null;
  enabled: boolean;
}

export interface SyncHostEntry {
  label: string;
  hostname: string;
  port: number;
  username: string;
  auth_method: AuthMethod;
  key: string | null;
  group: string | null;
  has_password: boolean;
  password: string | null;
  host_fp_sha256: string | null;
  host_key_alg: string | null;
  disable_sftp: boolean;
  disable_ssh: boolean;
  forwards: SyncForwardEntry[];
  created_at: string;
  updated_at: string;
}

export interface SyncDocument {
  format: 1;
  keys: IdMap<SyncKeyEntry>;
  groups: IdMap<SyncGroupEntry>;
  hosts: IdMap<SyncHostEntry>;
  /** "{kind}:{sync id}" -> deleted_at */
  tombstones: IdMap<string>;
}

export type SyncKind = "key" | "group" | "host";
export const SYNC_KINDS: readonly SyncKind[] = ["key", "group", "host"];
export const KIND_MAP = { key: "keys", group: "groups", host: "hosts" } as const;

export function idMap<T>(): IdMap<T> {
  return Object.create(null) as IdMap<T>;
}

export function hasId(map: IdMap<unknown>, id: string): boolean {
  return Object.prototype.hasOwnProperty.call(map, id);
}

export function emptySyncDocument(): SyncDocument {
  return { format: 1, keys: idMap(), groups: idMap(), hosts: idMap(), tombstones: idMap() };
}

export function tombstoneName(kind: SyncKind, syncId: string): string {
  return `${kind}:${syncId}`;
}
