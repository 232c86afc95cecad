#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "age/secret_bytes.h"

// The hash-based key derivations of the age format.
namespace age {

using Key32 = SecretKey<32>;
using Mac32 = std::array<std::uint8_t, 32>;

// False when libsodium cannot start (no random source); every operation of
// this module checks it first.
bool crypto_ready();

Mac32 hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);

// HKDF-SHA-256 with one output block of 32 bytes.
Key32 hkdf_sha256(std::span<const std::uint8_t> key_material, std::span<const std::uint8_t> salt,
                  std::string_view info);

// PBKDF2-HMAC-SHA-256 with one iteration, filling `out`: the outer steps of
// scrypt.
void pbkdf2_sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                   std::span<std::uint8_t> out);

}  // namespace age
