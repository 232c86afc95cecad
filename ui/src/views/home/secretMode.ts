// How an editor treats a stored secret (a host password, a key passphrase):
// keep it, replace it with what is typed, or remove it on save.

export type SecretMode = "saved" | "replace" | "empty";
