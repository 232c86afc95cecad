/*
 * Seals and opens payload chunks in order, under one key and a nonce built from counter_ and the
 * last-chunk flag. The position is not stored in the output, so a reader must open chunks in the
 * order they were sealed, with the same flags. Sealing advances counter_ past each chunk, because
 * two chunks under the same key and nonce would reveal the XOR of their plaintexts; opening
 * advances it only on success.
 */
#include "age/payload_chunks.h"

#include <sodium.h>

#include <system_error>
#include <thread>

namespace age {
namespace {

// A 64 KiB chunk seals in about 60 µs and a thread starts in a few tens:
// shorter runs stay on the caller's thread.
constexpr std::size_t kChunksWorthAThread = 4;

}  // namespace

PayloadChunks::PayloadChunks(std::span<const std::uint8_t> file_key,
                             std::span<const std::uint8_t, kPayloadNonceSize> nonce)
    : key_(hkdf_sha256(file_key, nonce, "payload")) {}

std::array<std::uint8_t, 12> PayloadChunks::nonce(std::uint64_t counter, bool last) {
  // A 64-bit counter fills the low 8 of the 11 counter bytes; files of
  // 2^64 chunks do not exist.
  std::array<std::uint8_t, 12> out{};
  // Big-endian, ending at byte 10: counter 258 (0x0102) gives out[9] = 1 and out[10] = 2, with
  // zeros before them.
  for (int i = 0; i < 8; ++i) out[10 - i] = static_cast<std::uint8_t>(counter >> (8 * i));
  out[11] = last ? 1 : 0;
  return out;
}

void PayloadChunks::seal_chunk(std::uint64_t counter, bool last, std::span<const std::uint8_t> plaintext,
                               std::uint8_t* out) const {
  const auto chunk_nonce = nonce(counter, last);
  crypto_aead_chacha20poly1305_ietf_encrypt(out, nullptr, plaintext.data(), plaintext.size(), nullptr, 0, nullptr,
                                            chunk_nonce.data(), key_.data());
}

void PayloadChunks::seal(std::span<const std::uint8_t> plaintext, bool last, std::uint8_t* out) {
  seal_chunk(counter_, last, plaintext, out);
  ++counter_;
}

void PayloadChunks::seal_run(std::uint64_t first, std::span<const std::uint8_t> plaintext, std::uint8_t* out) const {
  for (std::size_t at = 0; at < plaintext.size(); at += kChunkSize, ++first, out += kChunkSize + kTagSize) {
    seal_chunk(first, false, plaintext.subspan(at, kChunkSize), out);
  }
}

void PayloadChunks::seal_full_chunks(std::span<const std::uint8_t> plaintext, std::uint8_t* out) {
  const std::size_t chunks = plaintext.size() / kChunkSize;
  // Five chunks split into 2 for the caller and 3 for the helper; three stay whole with the
  // caller, leaving later empty.
  const std::size_t own = chunks < kChunksWorthAThread ? chunks : chunks / 2;
  const auto later = plaintext.subspan(own * kChunkSize);
  std::uint8_t* const later_out = out + sealed_size(own);
  std::thread helper;
  if (own < chunks) {
    try {
      // The first counter is captured by value and seal_run is const, so the threads share no
      // state they write, and their output ranges do not overlap.
      helper = std::thread([this, later, later_out, first = counter_ + own] { seal_run(first, later, later_out); });
    } catch (const std::system_error&) {
      // No second thread to be had: the caller's seals the whole run.
    }
  }
  seal_run(counter_, plaintext.first(own * kChunkSize), out);
  if (helper.joinable()) {
    helper.join();
  } else {
    // Reached with no helper: either later is empty and this does nothing, or the thread failed to
    // start.
    seal_run(counter_ + own, later, later_out);
  }
  counter_ += chunks;
}

bool PayloadChunks::open(std::span<const std::uint8_t> sealed, bool last, std::uint8_t* out) {
  if (sealed.size() < kTagSize) return false;
  const auto chunk_nonce = nonce(counter_, last);
  if (crypto_aead_chacha20poly1305_ietf_decrypt(out, nullptr, nullptr, sealed.data(), sealed.size(), nullptr, 0,
                                                chunk_nonce.data(), key_.data()) != 0) {
    return false;
  }
  ++counter_;
  return true;
}

}  // namespace age
