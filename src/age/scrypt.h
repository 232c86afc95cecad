#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "age/key_derivation.h"

// scrypt (RFC 7914) over a work area in huge pages: the memory-hard
// derivation of the passphrase recipient.
namespace age {

struct ScryptCost {
  int log2_n = 0;  // N = 2^log2_n, from 1 to 62
  std::uint32_t r = 8;
  std::uint32_t p = 1;
};

// Fills `out` with scrypt of `passphrase` and `salt`. False when the cost is
// out of range or its memory (128 * r * N bytes) cannot be had.
bool scrypt(std::span<const std::uint8_t> passphrase, std::span<const std::uint8_t> salt, const ScryptCost& cost,
            std::span<std::uint8_t> out);

// The age recipient's form: r = 8, p = 1, a 32-byte key. nullopt when the
// derivation fails.
std::optional<Key32> scrypt_key(std::span<const std::uint8_t> passphrase, std::span<const std::uint8_t> salt,
                                int log2_n);

}  // namespace age
