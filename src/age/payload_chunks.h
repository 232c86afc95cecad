#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "age/age_format.h"
#include "age/key_derivation.h"

// The payload's STREAM construction: 64 KiB chunks sealed with
// ChaCha20-Poly1305 under a key derived from the file key and the payload
// nonce; each chunk's nonce is its 11-byte big-endian counter and a flag
// byte that marks the last chunk.
namespace age {

class PayloadChunks {
 public:
  PayloadChunks(std::span<const std::uint8_t> file_key, std::span<const std::uint8_t, kPayloadNonceSize> nonce);

  // Seals the next chunk of `plaintext` (at most kChunkSize bytes) into
  // `out`, which holds plaintext.size() + kTagSize bytes.
  void seal(std::span<const std::uint8_t> plaintext, bool last, std::uint8_t* out);

  // Seals the next chunks, none of them the last, from `plaintext`, a whole
  // number of full chunks, into `out`, which holds sealed_size() of them.
  // Chunks are independent, so a long run is split with a second thread
  // that seals its later half; the bytes are those of seal() one by one.
  void seal_full_chunks(std::span<const std::uint8_t> plaintext, std::uint8_t* out);
  static constexpr std::size_t sealed_size(std::size_t full_chunks) { return full_chunks * (kChunkSize + kTagSize); }

  // Opens the next chunk into `out` (sealed.size() - kTagSize bytes). False
  // when it does not authenticate as that chunk; the counter then stays.
  bool open(std::span<const std::uint8_t> sealed, bool last, std::uint8_t* out);

  // Chunks sealed or opened so far.
  std::uint64_t count() const { return counter_; }

 private:
  static std::array<std::uint8_t, 12> nonce(std::uint64_t counter, bool last);
  // Seals one chunk, the counter-th, into `out`.
  void seal_chunk(std::uint64_t counter, bool last, std::span<const std::uint8_t> plaintext, std::uint8_t* out) const;
  // Seals chunks first, first + 1, ... of a run of full chunks.
  void seal_run(std::uint64_t first, std::span<const std::uint8_t> plaintext, std::uint8_t* out) const;

  Key32 key_;
  std::uint64_t counter_ = 0;
};

}  // namespace age
