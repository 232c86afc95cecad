// Wyhash (final version, published default secret): the hash of the page's
// offset maps and hyperlink set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tvt {

uint64_t wyhash(std::span<const uint8_t> bytes, uint64_t seed);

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
