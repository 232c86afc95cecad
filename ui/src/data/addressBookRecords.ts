// Address book rows as the page sees them. Flags are stored as the integers
// 0 and 1 and read back as booleans; save inputs carry the editable fields,
// with `id` null or absent for a row not yet saved.

import type { SqlValue } from "./db";

export type AuthMethod = "password" | "key" | "agent";
export type ForwardKind = "local" | "remote" | "dynamic";

export interface HostRecord {
  id: number;
  label: string;
  hostname: string;
  port: number;
  username: string;
  auth_method: AuthMethod;
  has_password: boolean;
  key_id: number | null;
  key_label: string | null;
  host_fp_sha256: string | null;
  host_key_alg: string | null;
  group_id: number | null;
  broken: boolean;
  disable_sftp: boolean;
  disable_ssh: boolean;
  created_at: string;
  updated_at: string;
}

export interface GroupRecord {
  id: number;
  label: string;
  parent_id: number | null;
  open: boolean;
  hidden: boolean;
  created_at: string;
  updated_at: string;
}

export interface KeyRecord {
  id: number;
  label: string;
  has_passphrase: boolean;
  public_key: string | null;
  broken: boolean;
  created_at: string;
  updated_at: string;
}

export interface PortForwardRecord {
  id: number;
  host_id: number;
  kind: ForwardKind;
  bind_host: string;
  bind_port: number;
  target_host: string | null;
  target_port: number | null;
  enabled: boolean;
}

/**
 * A reference to another row as a form hands it over: a select control
 * without a choice gives "" (and a missing one null), both meaning "none".
 */
export type RowRef = number | string | null | undefined;

export interface HostInput {
  id?: number | null;
  label: string;
  hostname: string;
  port: number;
  username: string;
  auth_method: AuthMethod;
  has_password: boolean;
  key_id?: RowRef;
  group_id?: RowRef;
  disable_sftp: boolean;
  disable_ssh: boolean;
}

export interface GroupInput {
  id?: number | null;
  label: string;
  parent_id?: RowRef;
}

export interface KeyInput {
  id?: number | null;
  label: string;
  has_passphrase: boolean;
  public_key?: string | null;
}

export interface PortForwardInput {
  id?: number | null;
  host_id: number;
  kind: ForwardKind;
  bind_host: string;
  bind_port: number;
  target_host?: string | null;
  target_port?: number | null;
  enabled: boolean;
}

export const HOST_FLAGS = ["has_password", "broken", "disable_sftp", "disable_ssh"] as const;
export const GROUP_FLAGS = ["open", "hidden"] as const;
export const KEY_FLAGS = ["has_passphrase", "broken"] as const;
export const FORWARD_FLAGS = ["enabled"] as const;

/** Turns the named integer columns into booleans (any non-zero is true); other columns pass through. */
export function withFlags<T>(row: Record<string, unknown>, flags: readonly string[]): T {
  const out: Record<string, unknown> = { ...row };
  for (const name of flags) out[name] = Number(out[name] ?? 0) !== 0;
  return out as T;
}

export function flag(value: boolean): number {
  return value ? 1 : 0;
}

/** The row id a reference names, or null for none; row ids start at 1. */
export function rowRef(ref: RowRef): number | null {
  if (ref === null || ref === undefined || ref === "") return null;
  const id = Number(ref);
  return Number.isInteger(id) && id > 0 ? id : null;
}

export function optional(value: SqlValue | undefined): SqlValue {
  return value === undefined ? null : value;
}
