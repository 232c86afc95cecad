#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "lib/result.h"

namespace secret_store {

// The key that seals the snapshot, derived from the 32-byte boot key, held
// in guarded memory that is never swapped out and is wiped when it goes.
class VaultKey {
 public:
  static constexpr std::size_t kSize = 32;

  // Fails (AppError::Crypto, the engine's text) unless `boot_key` has 32 bytes.
  static lib::Result<VaultKey> from_boot_key(std::span<const std::uint8_t> boot_key);

  const std::uint8_t* data() const { return bytes_.get(); }

 private:
  struct Free {
    void operator()(std::uint8_t* bytes) const;
  };
  explicit VaultKey(std::uint8_t* bytes) : bytes_(bytes) {}

  std::unique_ptr<std::uint8_t, Free> bytes_;
};

}  // namespace secret_store
