// The texts of a host's card and info modal.

import type { HostRecord } from "../../data/addressBookRecords";

export function hostAddress(host: HostRecord): string {
  return `${host.username}@${host.hostname}:${host.port}`;
}

export function authDescription(host: HostRecord): string {
  if (host.auth_method === "password") return host.has_password ? "password" : "password (none stored)";
  if (host.auth_method === "key") return host.key_label ? `key: ${host.key_label}` : "key (missing)";
  return "agent";
}

export function hostKeySignature(host: HostRecord): string {
  if (!host.host_fp_sha256) return "Not recorded yet — pinned on first connect.";
  return host.host_key_alg ? `${host.host_key_alg} ${host.host_fp_sha256}` : host.host_fp_sha256;
}

export function deleteHostMessage(host: HostRecord): string {
  const suffix = host.has_password ? " and its stored password" : "";
  return `Delete “${host.label}”? This removes the saved connection${suffix}.`;
}
