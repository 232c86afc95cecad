#include "age/key_derivation.h"

#include <sodium.h>

namespace age {

bool crypto_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

Mac32 hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key.data(), key.size());
  crypto_auth_hmacsha256_update(&state, message.data(), message.size());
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
  sodium_memzero(pseudo_random_key.data(), pseudo_random_key.size());
  return out;
}

std::optional<Key32> scrypt_key(std::span<const std::uint8_t> passphrase, std::span<const std::uint8_t> salt,
                                int log2_n) {
  if (log2_n < 1 || log2_n > 62) return std::nullopt;
  Key32 out;
  const std::uint64_t n = std::uint64_t{1} << log2_n;
  if (crypto_pwhash_scryptsalsa208sha256_ll(passphrase.data(), passphrase.size(), salt.data(), salt.size(), n, 8, 1,
                                            out.data(), out.size()) != 0) {
    return std::nullopt;
  }
  return out;
}

}  // namespace age
