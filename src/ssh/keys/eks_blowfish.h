#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ssh::keys {

// Blowfish with the expensive key schedule of bcrypt ("Eksblowfish"): the
// state starts as the digits of pi and is mixed with a key and a salt.
class EksBlowfish {
 public:
  static constexpr std::size_t P_WORDS = 18;
  static constexpr std::size_t S_WORDS = 4 * 256;

  // The initial state.
  EksBlowfish();
  ~EksBlowfish();
  EksBlowfish(const EksBlowfish&) = delete;
  EksBlowfish& operator=(const EksBlowfish&) = delete;

  // The salted key schedule; with an all-zero salt it is Blowfish's own.
  void expand(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> key);
  // The key schedule without salt, repeated by bcrypt's cost loop.
  void expand(std::span<const std::uint8_t> key);
  void encrypt(std::uint32_t& left, std::uint32_t& right) const;

  const std::array<std::uint32_t, P_WORDS>& p() const { return p_; }
  const std::array<std::uint32_t, S_WORDS>& s() const { return s_; }

 private:
  std::uint32_t f(std::uint32_t x) const;

  std::array<std::uint32_t, P_WORDS> p_;
  std::array<std::uint32_t, S_WORDS> s_;
};

}  // namespace ssh::keys
