#pragma once

#include <optional>
#include <string>

#include "ssh/keys/key_problem.h"
#include "ssh/session_handle.h"

namespace ssh::keys {

// A private key ready for signing, or why the text gives none.
struct ImportedKey {
  UniqueKey key;
  std::optional<KeyProblem> problem;
};

// Reads a private key text as a user pastes it: OpenSSH (every cipher
// ssh-keygen offers, decrypted here so that libssh only ever sees a clear
// container), PEM, or PKCS#8. `passphrase` is none for a key given without
// one. Every clear copy of the key made on the way is wiped.
ImportedKey import_private_key(const std::string& text, const std::string* passphrase);

}  // namespace ssh::keys
