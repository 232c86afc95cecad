// Sync document entries for tests, each with every field set.

import type { SyncGroupEntry, SyncHostEntry, SyncKeyEntry } from "../../src/sync/syncDocument";

export const T0 = "2026-01-01T00:00:00.000Z";

export function hostEntry(over: Partial<SyncHostEntry> = {}): SyncHostEntry {
  return {
    label: "web", hostname: "web.example", port: 22, username: "ann", auth_method: "agent", key: null, group: null,
    has_password: false, password: null, host_fp_sha256: null, host_key_alg: null, disable_sftp: false,
    disable_ssh: false, forwards: [], created_at: T0, updated_at: T0, ...over,
  };
}

export function keyEntry(over: Partial<SyncKeyEntry> = {}): SyncKeyEntry {
  return {
    label: "laptop", public_key: "ssh-ed25519 AAAA", has_passphrase: false, private_key: "PRIVATE",
    passphrase: null, created_at: T0, updated_at: T0, ...over,
  };
}

export function groupEntry(over: Partial<SyncGroupEntry> = {}): SyncGroupEntry {
  return { label: "prod", parent: null, hidden: false, created_at: T0, updated_at: T0, ...over };
}
