// Wyhash (final version, published default secret): the hash of the page's
// offset maps and hyperlink set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tvt {

namespace wyhash_detail {

inline constexpr uint64_t kSecret[4] = {0xa0761d6478bd642full, 0xe7037ed1a0b428dbull, 0x8ebc6af09c88c6e3ull,
                                        0x589965cc75374cc3ull};

constexpr void mum(uint64_t& a, uint64_t& b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  a = static_cast<uint64_t>(product);
  b = static_cast<uint64_t>(product >> 64);
}

constexpr uint64_t mix(uint64_t a, uint64_t b) {
  mum(a, b);
  return a ^ b;
}

constexpr uint64_t seedState(uint64_t seed) { return seed ^ mix(seed ^ kSecret[0], kSecret[1]); }

}  // namespace wyhash_detail

uint64_t wyhash(std::span<const uint8_t> bytes, uint64_t seed);

// wyhash (seed 0) of the four little-endian bytes of key: the offset maps
// hash one cell offset per lookup, so the short-input path is unrolled here.
constexpr uint64_t wyhashU32(uint32_t key) {
  using namespace wyhash_detail;
  const uint64_t both_halves = (uint64_t{key} << 32) | key;
  uint64_t a = both_halves ^ kSecret[1];
  uint64_t b = both_halves ^ seedState(0);
  mum(a, b);
  return mix(a ^ kSecret[0] ^ 4, b ^ kSecret[1]);
}

// Incremental form for hashing a value made of several pieces. Pieces are
// buffered so the result equals wyhash() of their concatenation.
class WyhashBuilder {
 public:
  explicit WyhashBuilder(uint64_t seed) : seed_(seed) {}
  void update(std::span<const uint8_t> bytes);
  uint64_t final() const;

 private:
  uint64_t seed_;
  uint64_t state_[3] = {0, 0, 0};
  bool started_ = false;
  uint64_t total_len_ = 0;
  uint8_t buf_[48] = {};
  size_t buf_len_ = 0;
  uint8_t last16_[16] = {};  // end of the last consumed block
  void round(const uint8_t* block);
  void start();
};

}  // namespace tvt
