// The cell word. A blank cell is all zero: code point 0, narrow, default
// style, no hyperlink.
#pragma once

#include <cstdint>

#include "page/style.h"

namespace tvt {

// Stored in the low two bits of the cell. The tag decides whether the bits from 2 up to 25 are
// read as a code point, a palette index or three colour bytes, so check it before using those
// getters.
enum class ContentTag : uint8_t {
  Codepoint = 0,
  CodepointGrapheme = 1,  // extra code points in the page's grapheme map
  BgColorPalette = 2,
  BgColorRgb = 3,
};

enum class Wide : uint8_t { Narrow = 0, Wide = 1, SpacerTail = 2, SpacerHead = 3 };

enum class SemanticContent : uint8_t { Output = 0, Input = 1, Prompt = 2 };

// The kitty graphics Unicode placeholder.
inline constexpr uint32_t kKittyPlaceholder = 0x10EEEE;

// Fields are packed by explicit shifts: tag in bits 0 to 1, content in 2 to 25, style in 26 to 41,
// wide in 42 to 43, then the protected and hyperlink bits and the semantic kind in 46 to 47. The
// accessors leave bits 48 to 63 alone.
struct Cell {
  uint64_t word = 0;

  static constexpr unsigned kTagShift = 0;
  static constexpr unsigned kCodepointShift = 2;
  static constexpr unsigned kStyleShift = 26;
  static constexpr unsigned kWideShift = 42;
  static constexpr unsigned kProtectedBit = 44;
  static constexpr unsigned kHyperlinkBit = 45;
  static constexpr unsigned kSemanticShift = 46;

  static constexpr Cell withCodepoint(uint32_t cp) {
    Cell cell;
    cell.setCodepoint(cp);
    return cell;
  }

  constexpr ContentTag contentTag() const { return static_cast<ContentTag>(get(kTagShift, 2)); }
  constexpr void setContentTag(ContentTag tag) { put(kTagShift, 2, static_cast<uint64_t>(tag)); }
  constexpr uint32_t codepoint() const { return static_cast<uint32_t>(get(kCodepointShift, 21)); }
  // Writes bits 2 to 22 and leaves the tag as it is, unlike the two background setters; a caller
  // turning a colour cell into text has to set the tag as well.
  constexpr void setCodepoint(uint32_t cp) { put(kCodepointShift, 21, cp); }
  constexpr uint8_t bgPalette() const { return static_cast<uint8_t>(get(kCodepointShift, 8)); }
  constexpr void setBgPalette(uint8_t index) {
    setContentTag(ContentTag::BgColorPalette);
    // Writes all 24 content bits for an 8-bit index, so nothing of an earlier code point or RGB
    // value stays behind in the word.
    put(kCodepointShift, 24, index);
  }
  constexpr Rgb bgRgb() const {
    return {static_cast<uint8_t>(get(2, 8)), static_cast<uint8_t>(get(10, 8)), static_cast<uint8_t>(get(18, 8))};
  }
  constexpr void setBgRgb(Rgb rgb) {
    setContentTag(ContentTag::BgColorRgb);
    put(2, 8, rgb.r);
    put(10, 8, rgb.g);
    put(18, 8, rgb.b);
  }
  constexpr uint16_t styleId() const { return static_cast<uint16_t>(get(kStyleShift, 16)); }
  constexpr void setStyleId(uint16_t id) { put(kStyleShift, 16, id); }
  constexpr Wide wide() const { return static_cast<Wide>(get(kWideShift, 2)); }
  constexpr void setWide(Wide wide) { put(kWideShift, 2, static_cast<uint64_t>(wide)); }
  constexpr bool isProtected() const { return get(kProtectedBit, 1) != 0; }
  constexpr void setProtected(bool on) { put(kProtectedBit, 1, on); }
  constexpr bool hyperlink() const { return get(kHyperlinkBit, 1) != 0; }
  constexpr void setHyperlink(bool on) { put(kHyperlinkBit, 1, on); }
  constexpr SemanticContent semanticContent() const { return static_cast<SemanticContent>(get(kSemanticShift, 2)); }
  constexpr void setSemanticContent(SemanticContent kind) { put(kSemanticShift, 2, static_cast<uint64_t>(kind)); }

  constexpr bool hasGrapheme() const { return contentTag() == ContentTag::CodepointGrapheme; }
  // A non-zero code point, a background colour, or a wide part.
  constexpr bool hasContent() const {
    // The tag comes first because a colour may have all content bits zero: black RGB or palette
    // index 0 is still content.
    const ContentTag tag = contentTag();
    if (tag == ContentTag::BgColorPalette || tag == ContentTag::BgColorRgb) return true;
    return codepoint() != 0 || wide() != Wide::Narrow;
  }
  constexpr bool isKittyPlaceholder() const {
    const ContentTag tag = contentTag();
    // The tag test is needed because codepoint() reads the same bits as a colour: RGB {0xEE, 0xEE,
    // 0x10} would also give 0x10EEEE.
    return (tag == ContentTag::Codepoint || tag == ContentTag::CodepointGrapheme) &&
           codepoint() == kKittyPlaceholder;
  }

 private:
  constexpr uint64_t get(unsigned shift, unsigned width) const { return (word >> shift) & ((uint64_t{1} << width) - 1); }
  constexpr void put(unsigned shift, unsigned width, uint64_t value) {
    const uint64_t mask = ((uint64_t{1} << width) - 1) << shift;
    // Clears the field before setting it, and masks the shifted value so that one too wide for its
    // field loses its high bits instead of changing the neighbouring fields.
    word = (word & ~mask) | ((value << shift) & mask);
  }
};
static_assert(sizeof(Cell) == 8);

namespace cell_layout_check {
// These helpers run in constant expressions, so a changed shift or width that moves a tested field
// stops the build at the assertions below.
constexpr uint64_t styled(uint16_t id) {
  Cell cell;
  cell.setStyleId(id);
  return cell.word;
}
constexpr uint64_t rgb() {
  Cell cell;
  cell.setBgRgb({0x11, 0x22, 0x33});
  return cell.word;
}
constexpr uint64_t flags() {
  Cell cell;
  cell.setWide(Wide::SpacerHead);
  cell.setProtected(true);
  cell.setHyperlink(true);
  cell.setSemanticContent(SemanticContent::Prompt);
  return cell.word;
}
static_assert(Cell::withCodepoint(0x10FFFF).word == uint64_t{0x10FFFF} << 2);
static_assert(styled(0xFFFF) == uint64_t{0xFFFF} << 26);
static_assert(rgb() == (3ull | 0x11ull << 2 | 0x22ull << 10 | 0x33ull << 18));
static_assert(flags() == (3ull << 42 | 1ull << 44 | 1ull << 45 | 2ull << 46));
}  // namespace cell_layout_check

}  // namespace tvt
