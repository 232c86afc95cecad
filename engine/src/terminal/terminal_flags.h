// The terminal's packed flags: 80 bits, bit 0 the lowest.
#pragma once

#include <cstdint>

namespace tvt {

// The values of these four enums are stored as they stand in TerminalFlags, so a new enumerator
// must fit its field's width: two bits here, which hold at most 3.
enum class ShellRedraw : uint8_t { All = 0, None = 1, LastLine = 2 };
enum class MouseEvent : uint32_t { None = 0, X10 = 1, Normal = 2, Button = 3, Any = 4 };
enum class MouseFormat : uint32_t { X10 = 0, Utf8 = 1, Sgr = 2, Urxvt = 3, SgrPixels = 4 };
enum class MouseShiftCapture : uint8_t { Unset = 0, False = 1, True = 2 };

// Fields are named by their lowest bit and their width, and the private helpers hide the split
// into two words. A default-constructed object has every bit clear. Equality compares both words
// whole, so bits without an accessor count as well.
class TerminalFlags {
 public:
  // Bit 69 is set at creation and by a full reset.
  static constexpr TerminalFlags initial() {
    TerminalFlags flags;
    flags.put(69, 1, 1);
    return flags;
  }

  ShellRedraw shellRedraw() const { return static_cast<ShellRedraw>(get(0, 2)); }
  void setShellRedraw(ShellRedraw v) { put(0, 2, static_cast<uint64_t>(v)); }
  bool modifyOtherKeys2() const { return get(2, 1) != 0; }
  void setModifyOtherKeys2(bool on) { put(2, 1, on); }
  MouseEvent mouseEvent() const { return static_cast<MouseEvent>(get(3, 32)); }
  void setMouseEvent(MouseEvent v) { put(3, 32, static_cast<uint64_t>(v)); }
  // This field covers bits 35 to 66: its low 29 bits lie in low_ and its top three in high_.
  MouseFormat mouseFormat() const { return static_cast<MouseFormat>(get(35, 32)); }
  void setMouseFormat(MouseFormat v) { put(35, 32, static_cast<uint64_t>(v)); }
  MouseShiftCapture mouseShiftCapture() const { return static_cast<MouseShiftCapture>(get(67, 2)); }
  void setMouseShiftCapture(MouseShiftCapture v) { put(67, 2, static_cast<uint64_t>(v)); }
  bool bit69() const { return get(69, 1) != 0; }
  bool bit70() const { return get(70, 1) != 0; }
  // Dirty set of the render snapshot.
  bool dirtyPalette() const { return get(73, 1) != 0; }
  void setDirtyPalette(bool on) { put(73, 1, on); }
  bool dirtyClear() const { return get(75, 1) != 0; }
  void setDirtyClear(bool on) { put(75, 1, on); }

  friend constexpr bool operator==(const TerminalFlags&, const TerminalFlags&) = default;

 private:
  // A field of up to 64 bits that may straddle the two words.
  constexpr uint64_t get(unsigned shift, unsigned width) const {
    uint64_t value = 0;
    // Bits are gathered lowest first. For get(67, 2) with bit 67 clear and bit 68 set, the result
    // is 2, which is MouseShiftCapture::True.
    for (unsigned i = 0; i < width; ++i) value |= uint64_t{bitAt(shift + i)} << i;
    return value;
  }
  // Bits of value above width are dropped, and bits outside the field keep their state.
  constexpr void put(unsigned shift, unsigned width, uint64_t value) {
    for (unsigned i = 0; i < width; ++i) setBitAt(shift + i, (value >> i) & 1);
  }
  // n must stay below 80, the end of high_. Bit 69, for example, is bit 5 of high_.
  constexpr bool bitAt(unsigned n) const { return n < 64 ? (low_ >> n) & 1 : (high_ >> (n - 64)) & 1; }
  constexpr void setBitAt(unsigned n, bool on) {
    if (n < 64) {
      low_ = on ? (low_ | uint64_t{1} << n) : (low_ & ~(uint64_t{1} << n));
    } else {
      const auto mask = static_cast<uint16_t>(1u << (n - 64));
      // The operands are promoted to int, so ~mask also sets bits above 15; the cast cuts the
      // result back to the word.
      high_ = static_cast<uint16_t>(on ? (high_ | mask) : (high_ & ~mask));
    }
  }

  uint64_t low_ = 0;   // bits 0-63
  uint16_t high_ = 0;  // bits 64-79
};

}  // namespace tvt
