#include "ssh/keys/eks_blowfish.h"

#include <sodium.h>

#include <algorithm>

namespace ssh::keys {
namespace {

constexpr std::uint32_t PI_DIGITS[EksBlowfish::P_WORDS + EksBlowfish::S_WORDS] = {
#include "ssh/keys/blowfish_pi.inc"
};

// The next four bytes of `data` as a big-endian word, wrapping round at its end.
std::uint32_t next_word(std::span<const std::uint8_t> data, std::size_t& at) {
  std::uint32_t word = 0;
  for (int i = 0; i < 4; ++i) {
    word = (word << 8) | data[at];
    at = (at + 1) % data.size();
  }
  return word;
}

}  // namespace

EksBlowfish::EksBlowfish() {
  std::copy_n(PI_DIGITS, P_WORDS, p_.begin());
  std::copy_n(PI_DIGITS + P_WORDS, S_WORDS, s_.begin());
}

EksBlowfish::~EksBlowfish() {
  sodium_memzero(p_.data(), sizeof p_);
  sodium_memzero(s_.data(), sizeof s_);
}

std::uint32_t EksBlowfish::f(std::uint32_t x) const {
  return ((s_[x >> 24] + s_[256 + ((x >> 16) & 0xff)]) ^ s_[512 + ((x >> 8) & 0xff)]) + s_[768 + (x & 0xff)];
}

void EksBlowfish::encrypt(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left ^ p_[0];
  std::uint32_t r = right;
  for (std::size_t round = 1; round <= 16; round += 2) {
    r ^= f(l) ^ p_[round];
    l ^= f(r) ^ p_[round + 1];
  }
  left = r ^ p_[17];
  right = l;
}

void EksBlowfish::expand(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> key) {
  std::size_t at = 0;
  for (auto& word : p_) word ^= next_word(key, at);
  std::size_t salt_at = 0;
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  auto refill = [&](std::uint32_t* words, std::size_t count) {
    for (std::size_t i = 0; i < count; i += 2) {
      if (!salt.empty()) {
        left ^= next_word(salt, salt_at);
        right ^= next_word(salt, salt_at);
      }
      encrypt(left, right);
      words[i] = left;
      words[i + 1] = right;
    }
  };
  refill(p_.data(), P_WORDS);
  refill(s_.data(), S_WORDS);
}

void EksBlowfish::expand(std::span<const std::uint8_t> key) { expand({}, key); }

}  // namespace ssh::keys
