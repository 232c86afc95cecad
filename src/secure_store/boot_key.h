#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include "lib/result.h"
#include "lib/wiping_allocator.h"

namespace secure_store {

// The vault's 32-byte boot key. Wiped from memory when it goes.
class BootKey {
 public:
  static constexpr std::size_t kSize = 32;

  BootKey() = default;
  explicit BootKey(const std::uint8_t* bytes);
  BootKey(const BootKey& other);
  BootKey& operator=(const BootKey& other);
  ~BootKey();

  const std::uint8_t* data() const { return bytes_.data(); }
  std::uint8_t* data() { return bytes_.data(); }

  // Compared in constant time.
  bool operator==(const BootKey& other) const;

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

// 32 bytes from the operating system's cryptographic random source.
lib::Result<BootKey> random_boot_key();

// The key's text form between the resolution and the vault: 64 lowercase
// hexadecimal digits, high nibble first, wiped from memory when it goes.
lib::SecretString boot_key_hex(const BootKey& key);

}  // namespace secure_store
