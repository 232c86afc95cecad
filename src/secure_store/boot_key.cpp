/*
 * Copies, compares, generates and hex-encodes the boot key; each BootKey object clears its own
 * array on destruction, so a copy is wiped independently of its source.
 */
#include "secure_store/boot_key.h"

#include <sodium.h>

namespace secure_store {

BootKey::BootKey(const std::uint8_t* bytes) { std::copy(bytes, bytes + kSize, bytes_.begin()); }

BootKey::BootKey(const BootKey& other) : bytes_(other.bytes_) {}

BootKey& BootKey::operator=(const BootKey& other) {
  bytes_ = other.bytes_;
  return *this;
}

BootKey::~BootKey() { sodium_memzero(bytes_.data(), bytes_.size()); }

bool BootKey::operator==(const BootKey& other) const {
  return sodium_memcmp(bytes_.data(), other.bytes_.data(), kSize) == 0;
}

lib::Result<BootKey> random_boot_key() {
  // sodium_init returns 1 when the library is already running, so only a negative result is a
  // failure.
  if (sodium_init() < 0) return lib::AppError::Crypto{"random source unavailable: the crypto library failed to start"};
  BootKey key;
  randombytes_buf(key.data(), BootKey::kSize);
  return key;
}

lib::SecretString boot_key_hex(const BootKey& key) {
  static constexpr char kDigits[] = "0123456789abcdef";
  lib::SecretString hex;
  hex.reserve(BootKey::kSize * 2);
  for (std::size_t i = 0; i < BootKey::kSize; ++i) {
    // The byte 0xab gives 'a' from the shift and 'b' from the mask.
    hex.push_back(kDigits[key.data()[i] >> 4]);
    hex.push_back(kDigits[key.data()[i] & 0x0f]);
  }
  return hex;
}

}  // namespace secure_store
