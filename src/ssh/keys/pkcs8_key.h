#pragma once

// Private keys in PKCS#8 form ("BEGIN PRIVATE KEY", "BEGIN ENCRYPTED
// PRIVATE KEY"), as `openssl genpkey` writes them. libssh reads the RSA and
// ECDSA ones itself but cannot sign with an Ed25519 one read this way, so
// that one is rewritten as an OpenSSH key.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lib/wiping_allocator.h"
#include "ssh/keys/key_problem.h"

namespace ssh::keys {

bool is_pkcs8_key_text(std::string_view text);

// What to hand libssh for a PKCS#8 text: none to read the text as it is,
// or the same key as an unencrypted OpenSSH key text.
using Pkcs8Reading = std::variant<std::optional<lib::SecretString>, KeyProblem>;
Pkcs8Reading read_pkcs8_key(const std::string& text, const std::string* passphrase);

}  // namespace ssh::keys
