#include "page/wyhash.h"

#include <algorithm>
#include <cstring>

namespace tvt {

namespace {

using wyhash_detail::kSecret;
using wyhash_detail::mix;
using wyhash_detail::mum;
using wyhash_detail::seedState;

uint64_t read8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;  // the engine runs on little-endian hosts only
}

uint64_t read4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The last 16 or fewer bytes (short inputs) and the final mix.
uint64_t finish(uint64_t seed, const uint8_t* p, size_t len, uint64_t total_len, bool whole_input) {
  uint64_t a = 0;
  uint64_t b = 0;
  if (whole_input && len <= 16) {
    if (len >= 4) {
      const size_t quarter = (len >> 3) << 2;
      a = (read4(p) << 32) | read4(p + quarter);
      b = (read4(p + len - 4) << 32) | read4(p + len - 4 - quarter);
    } else if (len > 0) {
      a = (uint64_t{p[0]} << 16) | (uint64_t{p[len >> 1]} << 8) | p[len - 1];
    }
  } else {
    size_t i = 0;
    while (len - i > 16) {
      seed = mix(read8(p + i) ^ kSecret[1], read8(p + i + 8) ^ seed);
      i += 16;
    }
    a = read8(p + len - 16);
    b = read8(p + len - 8);
  }
  a ^= kSecret[1];
  b ^= seed;
  mum(a, b);
  return mix(a ^ kSecret[0] ^ total_len, b ^ kSecret[1]);
}

}  // namespace

uint64_t wyhash(std::span<const uint8_t> bytes, uint64_t seed) {
  // Short keys (the offset maps' cell offsets) skip the builder's buffering.
  if (bytes.size() <= 16) return finish(seedState(seed), bytes.data(), bytes.size(), bytes.size(), true);
  WyhashBuilder builder(seed);
  builder.update(bytes);
  return builder.final();
}

void WyhashBuilder::start() {
  if (started_) return;
  const uint64_t s = seedState(seed_);
  state_[0] = state_[1] = state_[2] = s;
  started_ = true;
}

void WyhashBuilder::round(const uint8_t* block) {
  state_[0] = mix(read8(block) ^ kSecret[1], read8(block + 8) ^ state_[0]);
  state_[1] = mix(read8(block + 16) ^ kSecret[2], read8(block + 24) ^ state_[1]);
  state_[2] = mix(read8(block + 32) ^ kSecret[3], read8(block + 40) ^ state_[2]);
}

// A block is consumed as soon as it is complete, as the one-shot form does;
// its last 16 bytes are kept because the final read may reach back into it.
void WyhashBuilder::update(std::span<const uint8_t> bytes) {
  start();
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t take = std::min(sizeof(buf_) - buf_len_, bytes.size() - i);
    std::memcpy(buf_ + buf_len_, bytes.data() + i, take);
    buf_len_ += take;
    i += take;
    if (buf_len_ == sizeof(buf_)) {
      round(buf_);
      std::memcpy(last16_, buf_ + sizeof(buf_) - 16, 16);
      buf_len_ = 0;
    }
  }
  total_len_ += bytes.size();
}

uint64_t WyhashBuilder::final() const {
  const uint64_t s = started_ ? state_[0] : seedState(seed_);
  if (total_len_ <= 16) return finish(s, buf_, buf_len_, total_len_, true);
  uint64_t seed = s;
  if (total_len_ >= 48) seed ^= state_[1] ^ state_[2];
  if (buf_len_ >= 16) return finish(seed, buf_, buf_len_, total_len_, false);
  uint8_t tail[16];
  const size_t from_block = 16 - buf_len_;
  std::memcpy(tail, last16_ + buf_len_, from_block);
  std::memcpy(tail + from_block, buf_, buf_len_);
  return finish(seed, tail, 16, total_len_, false);
}

}  // namespace tvt
