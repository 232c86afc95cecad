#pragma once

#include <string>
#include <variant>

#include "ssh/keys/key_bytes.h"
#include "ssh/keys/key_problem.h"
#include "ssh/keys/openssh_key_container.h"

namespace ssh::keys {

// More rounds than this would hold the connecting thread for minutes: the
// default is 16, and each round costs a few milliseconds.
inline constexpr std::uint32_t MAX_KDF_ROUNDS = 4096;

// The private section in clear: with cipher "none" as it is, otherwise
// decrypted with a key derived from `passphrase` (bcrypt_pbkdf), its
// authentication tag or check numbers verified.
std::variant<KeyBytes, KeyProblem> open_private_section(const OpensshKeyContainer& container,
                                                        const std::string* passphrase);

}  // namespace ssh::keys
