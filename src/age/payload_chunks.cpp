#include "age/payload_chunks.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <limits>

namespace age {

PayloadChunks::PayloadChunks(std::span<const std::uint8_t> file_key,
                             std::span<const std::uint8_t, kPayloadNonceSize> nonce)
    : key_(hkdf_sha256(file_key, nonce, "payload")), context_(EVP_CIPHER_CTX_new()) {}

std::array<std::uint8_t, 12> PayloadChunks::nonce(bool last) const {
  // A 64-bit counter fills the low 8 of the 11 counter bytes; files of
  // 2^64 chunks do not exist.
  std::array<std::uint8_t, 12> out{};
  for (int i = 0; i < 8; ++i) out[10 - i] = static_cast<std::uint8_t>(counter_ >> (8 * i));
  out[11] = last ? 1 : 0;
  return out;
}

bool PayloadChunks::seal(std::span<const std::uint8_t> plaintext, bool last, std::uint8_t* out) {
  static_assert(kChunkSize <= std::numeric_limits<int>::max());
  if (!context_ || plaintext.size() > kChunkSize) return false;
  const auto chunk_nonce = nonce(last);
  EVP_CIPHER_CTX* const context = context_.get();
  const int size = static_cast<int>(plaintext.size());
  int written = 0;
  int closing = 0;
  // An update of no bytes is skipped: without an output it would count as
  // associated data.
  if (EVP_EncryptInit_ex2(context, EVP_chacha20_poly1305(), key_.data(), chunk_nonce.data(), nullptr) != 1 ||
      (size != 0 && EVP_EncryptUpdate(context, out, &written, plaintext.data(), size) != 1) ||
      EVP_EncryptFinal_ex(context, out + written, &closing) != 1 || written + closing != size ||
      EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(kTagSize), out + size) != 1) {
    return false;
  }
  ++counter_;
  return true;
}

bool PayloadChunks::open(std::span<const std::uint8_t> sealed, bool last, std::uint8_t* out) {
  if (!context_ || sealed.size() < kTagSize || sealed.size() > kSealedChunkSize) return false;
  const auto chunk_nonce = nonce(last);
  EVP_CIPHER_CTX* const context = context_.get();
  const int size = static_cast<int>(sealed.size() - kTagSize);
  std::array<std::uint8_t, kTagSize> tag;
  std::copy_n(sealed.end() - kTagSize, kTagSize, tag.begin());
  int written = 0;
  int closing = 0;
  // The tag is only checked at the end, after the chunk has been deciphered
  // into out: a chunk that fails it leaves zeros there, not its text.
  if (EVP_DecryptInit_ex2(context, EVP_chacha20_poly1305(), key_.data(), chunk_nonce.data(), nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1 ||
      (size != 0 && EVP_DecryptUpdate(context, out, &written, sealed.data(), size) != 1) ||
      EVP_DecryptFinal_ex(context, out + written, &closing) != 1 || written + closing != size) {
    sodium_memzero(out, static_cast<std::size_t>(size));
    return false;
  }
  ++counter_;
  return true;
}

}  // namespace age
