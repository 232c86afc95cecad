#include "age/payload_chunks.h"

#include <sodium.h>

namespace age {

PayloadChunks::PayloadChunks(std::span<const std::uint8_t> file_key,
                             std::span<const std::uint8_t, kPayloadNonceSize> nonce)
    : key_(hkdf_sha256(file_key, nonce, "payload")) {}

std::array<std::uint8_t, 12> PayloadChunks::nonce(bool last) const {
  // A 64-bit counter fills the low 8 of the 11 counter bytes; files of
  // 2^64 chunks do not exist.
  std::array<std::uint8_t, 12> out{};
  for (int i = 0; i < 8; ++i) out[10 - i] = static_cast<std::uint8_t>(counter_ >> (8 * i));
  out[11] = last ? 1 : 0;
  return out;
}

void PayloadChunks::seal(std::span<const std::uint8_t> plaintext, bool last, std::uint8_t* out) {
  const auto chunk_nonce = nonce(last);
  crypto_aead_chacha20poly1305_ietf_encrypt(out, nullptr, plaintext.data(), plaintext.size(), nullptr, 0, nullptr,
                                            chunk_nonce.data(), key_.data());
  ++counter_;
}

bool PayloadChunks::open(std::span<const std::uint8_t> sealed, bool last, std::uint8_t* out) {
  if (sealed.size() < kTagSize) return false;
  const auto chunk_nonce = nonce(last);
  if (crypto_aead_chacha20poly1305_ietf_decrypt(out, nullptr, nullptr, sealed.data(), sealed.size(), nullptr, 0,
                                                chunk_nonce.data(), key_.data()) != 0) {
    return false;
  }
  ++counter_;
  return true;
}

}  // namespace age
