#pragma once

#include <string>

#include "wire/replies/key_inspection.h"

namespace commands {

// Reads `private_key` as a login would (OpenSSH, PEM or PKCS#8) without a
// passphrase and drops the key at once.
wire::KeyInspection inspect_ssh_key(const std::string& private_key);

}  // namespace commands
