// The host editor's form: its values for a new or an existing host, the
// checks before saving, the dirty snapshot and what a save writes.

import type {
  AuthMethod,
  ForwardKind,
  HostInput,
  HostRecord,
  PortForwardInput,
  PortForwardRecord,
} from "../../data/addressBookRecords";
import { defaultConnectMode, type ConnectMode } from "../../ssh/connectHost";
import type { SecretMode } from "./secretMode";

export interface HostForm {
  label: string;
  hostname: string;
  port: number;
  username: string;
  auth_method: AuthMethod;
  password: string;
  key_id: string;
  group_id: string;
  connection_mode: ConnectMode;
}

export interface EditableForward {
  id: number | null;
  host_id: number;
  kind: ForwardKind;
  bind_host: string;
  bind_port: number;
  target_host: string | null;
  target_port: number | null;
  enabled: boolean;
  _uiId: number;
  _delete: boolean;
}

export type ForwardField = "bind_port" | "target_host" | "target_port";

export interface HostFormErrors {
  label?: string;
  hostname?: string;
  username?: string;
  port?: string;
  key?: string;
  forwards: Record<number, Partial<Record<ForwardField, string>>>;
}

export const METHOD_OPTIONS = [
  { value: "password", label: "Password" },
  { value: "key", label: "Private key" },
  { value: "agent", label: "ssh-agent" },
];

export const CONNECTION_MODE_OPTIONS = [
  { value: "both", label: "Shell + SFTP" },
  { value: "shell", label: "Shell only" },
  { value: "sftp", label: "SFTP only" },
];

export const CONNECTION_MODE_HINTS: Record<ConnectMode, string> = {
  both: "Opens a terminal with the file browser panel alongside it.",
  shell: "Opens a terminal only — the file browser panel stays hidden.",
  sftp: "Opens the file browser only — no terminal. For accounts restricted to SFTP (e.g. ForceCommand internal-sftp).",
};

export const METHOD_HINTS: Record<AuthMethod, string> = {
  agent:
    "Uses keys already loaded in your SSH agent. No password or key file needed — the agent handles authentication for you.",
  key: "Authenticate with a key managed by Tolmo. Pick one below, or add a new key from Manage keys.",
  password: "Tolmo stores the password securely and sends it when connecting.",
};

export interface ForwardKindInfo {
  kind: ForwardKind;
  name: string;
  tag: string;
  sourceLabel: string;
  sourceNote: string;
  targetLabel?: string;
  targetNote?: string;
}

export const FORWARD_KINDS: ForwardKindInfo[] = [
  {
    kind: "local", name: "Local", tag: "-L", sourceLabel: "Listen on my machine", sourceNote: "A port on this computer…",
    targetLabel: "Forward to", targetNote: "…reached from the SSH server.",
  },
  {
    kind: "remote", name: "Remote", tag: "-R", sourceLabel: "Listen on the server", sourceNote: "A port on the SSH server…",
    targetLabel: "Forward to", targetNote: "…reached from this computer.",
  },
  {
    kind: "dynamic", name: "Dynamic", tag: "-D", sourceLabel: "SOCKS proxy on my machine",
    sourceNote: "Acts as a SOCKS5 proxy — apps tunnel through the server.",
  },
];

export function newHostForm(host: HostRecord | null): HostForm {
  if (!host) {
    return {
      label: "", hostname: "", port: 22, username: "", auth_method: "agent", password: "", key_id: "", group_id: "",
      connection_mode: "both",
    };
  }
  return {
    label: host.label,
    hostname: host.hostname,
    port: host.port || 22,
    username: host.username,
    auth_method: host.auth_method,
    password: "",
    key_id: host.key_id === null ? "" : String(host.key_id),
    group_id: host.group_id === null ? "" : String(host.group_id),
    connection_mode: defaultConnectMode(host),
  };
}

export function initialPasswordMode(host: HostRecord | null): SecretMode {
  return host?.has_password ? "saved" : "replace";
}

/** Numbers the editor's rows; each editor starts at 1. */
export function forwardRowCounter(): () => number {
  let next = 1;
  return () => next++;
}

export function editableForward(record: PortForwardRecord, uiId: number): EditableForward {
  return { ...record, _uiId: uiId, _delete: false };
}

export function blankForward(hostId: number, uiId: number): EditableForward {
  return {
    id: null, host_id: hostId, kind: "local", bind_host: "127.0.0.1", bind_port: 0, target_host: "", target_port: 0,
    enabled: true, _uiId: uiId, _delete: false,
  };
}

/** Digits only, 1 to 65535: 0, fractions and empty values fail. */
export function isValidPort(value: unknown): boolean {
  if (value === null || value === undefined) return false;
  const text = String(value);
  return /^\d+$/.test(text) && Number(text) >= 1 && Number(text) <= 65535;
}

/** A port field's text as its number; empty or not a number is 0. */
export function portFromText(text: string): number {
  const n = Number(text);
  return text.trim() === "" || !Number.isFinite(n) ? 0 : n;
}

const PORT_RANGE = "Port must be 1–65535.";

/** The field errors of the form; empty when it may be saved. */
export function validateHostForm(form: HostForm, forwards: EditableForward[]): HostFormErrors {
  const errors: HostFormErrors = { forwards: {} };
  if (!form.label.trim()) errors.label = "Label is required.";
  if (!form.hostname.trim()) errors.hostname = "Hostname is required.";
  if (!form.username.trim()) errors.username = "Username is required.";
  if (!isValidPort(form.port)) errors.port = "Enter a port between 1 and 65535.";
  if (form.auth_method === "key" && !form.key_id) errors.key = "Pick a private key (or add one from Manage keys).";
  for (const f of forwards) {
    if (f._delete) continue;
    const row: Partial<Record<ForwardField, string>> = {};
    if (!isValidPort(f.bind_port)) row.bind_port = PORT_RANGE;
    if (f.kind !== "dynamic") {
      if (!(f.target_host ?? "").trim()) row.target_host = "Target host required.";
      else if (!isValidPort(f.target_port)) row.target_port = PORT_RANGE;
    }
    if (Object.keys(row).length > 0) errors.forwards[f._uiId] = row;
  }
  return errors;
}

export function hasErrors(errors: HostFormErrors): boolean {
  return Object.keys(errors).some((k) => k !== "forwards" && errors[k as keyof HostFormErrors] !== undefined) ||
    Object.keys(errors.forwards).length > 0;
}

/** What the dirty check compares: the form, the password mode and the rows kept. */
export function hostSnapshot(form: HostForm, pwMode: SecretMode, forwards: EditableForward[]): string {
  const { label, hostname, port, username, auth_method, key_id, group_id, connection_mode, password } = form;
  return JSON.stringify({
    label, hostname, port, username, auth_method, key_id, group_id, connection_mode, password, pwMode,
    forwards: forwards.filter((f) => !f._delete).map(({ kind, bind_host, bind_port, target_host, target_port, enabled }) => ({
      kind, bind_host, bind_port, target_host, target_port, enabled,
    })),
    deleted: forwards.some((f) => f._delete && f.id !== null),
  });
}

export interface PasswordPlan {
  remove: boolean;
  newPassword: string | null;
  hasPassword: boolean;
}

export function passwordPlan(form: HostForm, pwMode: SecretMode, host: HostRecord | null): PasswordPlan {
  const isPassword = form.auth_method === "password";
  const remove = isPassword && pwMode === "empty";
  const newPassword = isPassword && pwMode === "replace" && form.password !== "" ? form.password : null;
  let hasPassword = false;
  if (isPassword) hasPassword = remove ? false : newPassword !== null ? true : (host?.has_password ?? false);
  return { remove, newPassword, hasPassword };
}

export function hostInputFromForm(form: HostForm, id: number | null, hasPassword: boolean): HostInput {
  return {
    id,
    label: form.label.trim(),
    hostname: form.hostname.trim(),
    port: form.port || 22,
    username: form.username.trim(),
    auth_method: form.auth_method,
    key_id: form.auth_method === "key" ? form.key_id : null,
    group_id: form.group_id,
    has_password: hasPassword,
    disable_sftp: form.connection_mode === "shell",
    disable_ssh: form.connection_mode === "sftp",
  };
}

export function forwardInput(f: EditableForward, hostId: number): PortForwardInput {
  const dynamic = f.kind === "dynamic";
  return {
    id: f.id,
    host_id: hostId,
    kind: f.kind,
    bind_host: f.bind_host,
    bind_port: f.bind_port,
    target_host: dynamic ? null : f.target_host || null,
    target_port: dynamic ? null : f.target_port || null,
    enabled: f.enabled,
  };
}

/** One line such as "127.0.0.1:8080 → db:5432" or "SOCKS on 127.0.0.1:1080". */
export function forwardSummary(f: EditableForward): string {
  const bind = `${f.bind_host || "127.0.0.1"}:${f.bind_port || "•"}`;
  if (f.kind === "dynamic") return `SOCKS on ${bind}`;
  return `${bind} → ${f.target_host || "•"}:${f.target_port || "•"}`;
}

export function hostFormSummary(form: HostForm): string {
  if (!form.hostname) return "Fill in a hostname to save";
  return `${form.username || "you"}@${form.hostname}:${form.port}`;
}
