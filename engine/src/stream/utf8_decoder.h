// The byte feed's scalar UTF-8 decoder (Hoehrmann's DFA, byte-class form).
// It only finishes sequences that a chunk or call boundary cut off; bulk text
// goes through the vector decoder.
#pragma once

#include <array>
#include <cstdint>

namespace tvt {

namespace utf8_decoder_detail {

constexpr uint8_t classOf(unsigned b) {
  if (b <= 0x7F) return 0;
  if (b <= 0x8F) return 1;
  if (b <= 0x9F) return 9;
  if (b <= 0xBF) return 7;
  if (b <= 0xC1) return 8;
  if (b <= 0xDF) return 2;
  if (b == 0xE0) return 10;
  if (b == 0xED) return 4;
  if (b <= 0xEF) return 3;
  if (b == 0xF0) return 11;
  if (b <= 0xF3) return 6;
  if (b == 0xF4) return 5;
  return 8;
}

constexpr std::array<uint8_t, 256> buildClasses() {
  std::array<uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = classOf(b);
  return t;
}

inline constexpr std::array<uint8_t, 256> kClass = buildClasses();

}  // namespace utf8_decoder_detail

class Utf8Decoder {
 public:
  static constexpr uint8_t kAccept = 0;
  static constexpr uint8_t kReject = 12;

  enum class Step : uint8_t { pending, complete, reject };

  // One byte; on `complete` the code point is `codepoint()`. After `reject`
  // the decoder is back in accept and the caller steps the same byte again.
  Step step(uint8_t byte) {
    const uint8_t cls = utf8_decoder_detail::kClass[byte];
    codepoint_ = state_ == kAccept ? (byte & (0xFFu >> cls))
                                   : (((codepoint_ << 6) | (byte & 0x3Fu)) & 0x1FFFFFu);
    state_ = kTransition[state_ + cls];
    if (state_ == kAccept) return Step::complete;
    if (state_ == kReject) {
      state_ = kAccept;
      codepoint_ = 0;
      return Step::reject;
    }
    return Step::pending;
  }

  bool pending() const { return state_ != kAccept; }
  uint32_t codepoint() const { return codepoint_; }
  uint8_t state() const { return state_; }

 private:

  // Indexed by state (a multiple of 12) plus byte class.
  static constexpr uint8_t kTransition[108] = {
      0,  12, 24, 36, 60, 96, 84, 12, 12, 12, 48, 72,  // accept
      12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // reject
      12, 0,  12, 12, 12, 12, 12, 0,  12, 0,  12, 12,  // one continuation left
      12, 24, 12, 12, 12, 12, 12, 24, 12, 24, 12, 12,  // two left
      12, 12, 12, 12, 12, 12, 12, 24, 12, 12, 12, 12,  // after E0: A0..BF
      12, 24, 12, 12, 12, 12, 12, 12, 12, 24, 12, 12,  // after ED: 80..9F
      12, 12, 12, 12, 12, 12, 12, 36, 12, 36, 12, 12,  // after F0: 90..BF
      12, 36, 12, 12, 12, 12, 12, 36, 12, 36, 12, 12,  // after F1..F3
      12, 36, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // after F4: 80..8F
  };

  uint32_t codepoint_ = 0;
  uint8_t state_ = kAccept;
};

}  // namespace tvt
