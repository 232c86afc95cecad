#pragma once

#include <cstdint>
#include <span>

#include "ssh/keys/key_bytes.h"

namespace ssh::keys {

// The most output bcrypt_pbkdf can give: 32 bytes from each of 32 blocks.
inline constexpr std::size_t BCRYPT_PBKDF_MAX_OUTPUT = 1024;

// OpenSSH's key derivation for passphrase-protected keys: bcrypt's cost
// loop over SHA-512 of the passphrase and salt, `rounds` times per output
// block, the blocks' bytes interleaved. Empty when an argument is outside
// what the function is defined for (no passphrase, salt or rounds, or more
// output than it can give).
KeyBytes bcrypt_pbkdf(std::span<const std::uint8_t> passphrase, std::span<const std::uint8_t> salt,
                      std::uint32_t rounds, std::size_t output_bytes);

}  // namespace ssh::keys
