// Character sets: the four designated slots G0-G3 and which of them are
// invoked into GL and GR.
#pragma once

#include <array>
#include <cstdint>

namespace tvt {

enum class Charset : uint8_t { Utf8 = 0, Ascii = 1, British = 2, DecSpecial = 3 };

enum class CharsetSlot : uint8_t { G0 = 0, G1 = 1, G2 = 2, G3 = 3 };

struct CharsetState {
  std::array<Charset, 4> charsets{};  // all utf8
  CharsetSlot gl = CharsetSlot::G0;
  CharsetSlot gr = CharsetSlot::G2;
  CharsetSlot single_shift_slot = CharsetSlot::G0;
  bool single_shift = false;

  Charset& slot(CharsetSlot s) { return charsets[static_cast<uint8_t>(s)]; }
  Charset slot(CharsetSlot s) const { return charsets[static_cast<uint8_t>(s)]; }
  friend constexpr bool operator==(const CharsetState&, const CharsetState&) = default;
};

}  // namespace tvt
