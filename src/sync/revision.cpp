#include "sync/revision.h"

#include <sodium.h>

#include <array>

namespace webdav {

std::string revision_of(std::span<const std::uint8_t> stored) {
  // Picks the hash's implementation once; hashing itself cannot fail.
  static const bool started = sodium_init() >= 0;
  (void)started;
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), stored.data(), stored.size());
  std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  return "sha256:" + std::string(hex.data());
}

}  // namespace webdav
