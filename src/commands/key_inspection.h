#pragma once

#include <string>

#include "wire/replies/key_inspection.h"

namespace commands {

// Decodes `private_key` (OpenSSH or PEM, any key type the SSH library
// reads) without a passphrase and drops the key at once.
wire::KeyInspection inspect_ssh_key(const std::string& private_key);

}  // namespace commands
