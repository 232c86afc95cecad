// The key editor's form: its values, the checks before saving, the dirty
// snapshot, what a save writes, and how an imported file fills the form.

import type { KeyRecord } from "../../data/addressBookRecords";
import type { SecretMode } from "./secretMode";

export interface KeyForm {
  label: string;
  privateKey: string;
  passphrase: string;
  publicKey: string;
}

export interface KeyFormErrors {
  label?: string;
  privateKey?: string;
}

export function newKeyForm(key: KeyRecord | null): KeyForm {
  return { label: key?.label ?? "", privateKey: "", passphrase: "", publicKey: key?.public_key ?? "" };
}

export function initialPassphraseMode(key: KeyRecord | null): SecretMode {
  return key?.has_passphrase ? "saved" : "replace";
}

export function validateKeyForm(form: KeyForm, isNew: boolean): KeyFormErrors {
  const errors: KeyFormErrors = {};
  if (!form.label.trim()) errors.label = "Label is required.";
  if (isNew && !form.privateKey.trim()) errors.privateKey = "Private key is required.";
  return errors;
}

export function keySnapshot(form: KeyForm, ppMode: SecretMode): string {
  const { label, privateKey, passphrase, publicKey } = form;
  return JSON.stringify({ label, privateKey, passphrase, publicKey, ppMode });
}

export interface KeySavePlan {
  privateKey: string;
  removePassphrase: boolean;
  newPassphrase: string | null;
  hasPassphrase: boolean;
}

export function keySavePlan(form: KeyForm, ppMode: SecretMode, key: KeyRecord | null): KeySavePlan {
  const removePassphrase = ppMode === "empty";
  const newPassphrase = ppMode === "replace" && form.passphrase !== "" ? form.passphrase : null;
  const hasPassphrase = removePassphrase ? false : newPassphrase !== null ? true : (key?.has_passphrase ?? false);
  return { privateKey: form.privateKey.trim(), removePassphrase, newPassphrase, hasPassphrase };
}

const PUBLIC_KEY_PREFIXES = ["ssh-rsa", "ssh-ed25519", "ssh-dss", "ecdsa-sha2-"];

export type ImportedKey = { publicKey: string } | { privateKey: string };

/** A key file's text: a public key line is trimmed, a private key kept whole. */
export function classifyKeyFile(text: string): ImportedKey {
  const normalized = text.replace(/\r\n/g, "\n");
  const trimmed = normalized.trim();
  if (PUBLIC_KEY_PREFIXES.some((p) => trimmed.startsWith(p))) return { publicKey: trimmed };
  return { privateKey: normalized };
}

/** "id_ed25519.pub" names the key "id_ed25519". */
export function labelFromFileName(name: string): string {
  return name.replace(/\.(pub|pem|key)$/i, "");
}

export const PUBLIC_KEY_PREVIEW_CHARS = 80;

export function publicKeyPreview(publicKey: string): string {
  return publicKey.length > PUBLIC_KEY_PREVIEW_CHARS ? `${publicKey.slice(0, PUBLIC_KEY_PREVIEW_CHARS)}…` : publicKey;
}

export function keyFormSummary(form: KeyForm): string {
  const label = form.label.trim();
  return label ? `Key “${label}”` : "Name this key to save";
}
