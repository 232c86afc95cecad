/*
 * Derives keys and MACs with libsodium's HMAC-SHA-256. hkdf_sha256 makes two HMAC passes, the
 * first through hmac_sha256; pbkdf2_sha256 makes one pass per 32-byte output block. crypto_ready()
 * starts the library and is to be called before the others.
 */
#include "age/key_derivation.h"

#include <sodium.h>

#include <algorithm>

namespace age {
namespace {

// libsodium wants a pointer even for an empty key or message.
const std::uint8_t* or_no_bytes(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kNoBytes = 0;
  return bytes.empty() ? &kNoBytes : bytes.data();
}

}  // namespace

bool crypto_ready() {
  // A static local is initialised once, even with several threads calling, and the answer is kept.
  // sodium_init returns 1 when the library was already started, so that counts as ready too.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

Mac32 hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, or_no_bytes(key), key.size());
  crypto_auth_hmacsha256_update(&state, or_no_bytes(message), message.size());
  Mac32 out;
  crypto_auth_hmacsha256_final(&state, out.data());
  sodium_memzero(&state, sizeof state);
  return out;
}

Key32 hkdf_sha256(std::span<const std::uint8_t> key_material, std::span<const std::uint8_t> salt,
                  std::string_view info) {
  // Extract: an empty salt is HMAC's zero key either way.
  Mac32 pseudo_random_key = hmac_sha256(salt, key_material);
  // Expand, first block only: T(1) = HMAC(PRK, info || 0x01).
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, pseudo_random_key.data(), pseudo_random_key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const std::uint8_t*>(info.data()), info.size());
  const std::uint8_t counter = 1;
  crypto_auth_hmacsha256_update(&state, &counter, 1);
  Key32 out;
  crypto_auth_hmacsha256_final(&state, out.data());
  sodium_memzero(&state, sizeof state);
  // Mac32 is a plain array, and here it holds a key from which the output follows, so it is wiped
  // by hand.
  sodium_memzero(pseudo_random_key.data(), pseudo_random_key.size());
  return out;
}

void pbkdf2_sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                   std::span<std::uint8_t> out) {
  // With one iteration, a block is just HMAC(password, salt || index), so password and salt are
  // absorbed once here and each block continues from a copy.
  crypto_auth_hmacsha256_state keyed;
  crypto_auth_hmacsha256_init(&keyed, or_no_bytes(password), password.size());
  crypto_auth_hmacsha256_update(&keyed, or_no_bytes(salt), salt.size());
  Mac32 block;
  for (std::uint32_t index = 1; !out.empty(); ++index) {
    crypto_auth_hmacsha256_state state = keyed;
    const std::uint8_t big_endian[4] = {static_cast<std::uint8_t>(index >> 24), static_cast<std::uint8_t>(index >> 16),
                                        static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)};
    crypto_auth_hmacsha256_update(&state, big_endian, sizeof big_endian);
    crypto_auth_hmacsha256_final(&state, block.data());
    // The last block may be cut: 40 bytes of output take 32 from block 1 and 8 from block 2.
    const std::size_t take = std::min(out.size(), block.size());
    std::copy_n(block.begin(), take, out.begin());
    out = out.subspan(take);
  }
  sodium_memzero(block.data(), block.size());
  sodium_memzero(&keyed, sizeof keyed);
}

}  // namespace age
