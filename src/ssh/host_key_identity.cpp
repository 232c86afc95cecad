/*
 * Reads a key's type name and SHA-256 fingerprint through libssh, copying the texts and freeing
 * what libssh allocated.
 */
#include "ssh/host_key_identity.h"

namespace ssh {

HostKeyIdentity host_key_identity(ssh_key key) {
  HostKeyIdentity identity;
  if (const char* name = ssh_key_type_to_char(ssh_key_type(key))) identity.algorithm = name;
  unsigned char* hash = nullptr;
  size_t length = 0;
  // If hashing fails, the algorithm set above is still returned.
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != 0) return identity;
  if (char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length)) {
    identity.fingerprint = text;
    ssh_string_free_char(text);
  }
  ssh_clean_pubkey_hash(&hash);
  return identity;
}

}  // namespace ssh
