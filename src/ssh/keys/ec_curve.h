#pragma once

#include <openssl/evp.h>

#include <optional>
#include <string>

#include "ssh/keys/key_problem.h"

namespace ssh::keys {

// SSH signs with ECDSA keys on the curves nistp256, nistp384 and nistp521
// only. The problem of an EC key on any other curve (secp256k1, a Brainpool
// curve, explicit parameters), naming it; none for a key SSH can use.
std::optional<KeyProblem> curve_problem(EVP_PKEY* key);

// The same for an EC key in its own PEM form ("BEGIN EC PRIVATE KEY"),
// which libssh reads without saying why it refuses one: none for other
// texts, and for keys that cannot be read here (a missing or wrong
// passphrase is libssh's to tell).
std::optional<KeyProblem> pem_ec_curve_problem(const std::string& text, const std::string* passphrase);

}  // namespace ssh::keys
