// The row word: where the row's cells start and what they may hold. The
// side-data flags (grapheme, styled, hyperlink, kitty placeholder) are hints:
// set whenever a cell gets the property, cleared only by a rescan of the row.
#pragma once

#include <cstdint>

#include "page/offset.h"

namespace tvt {

struct Cell;

// Stored in two bits of the row word, so a mark must stay within 0 to 3. The value 3 has no
// enumerator.
enum class SemanticPrompt : uint8_t { None = 0, Prompt = 1, PromptContinuation = 2 };

// Everything about a row fits in one 64-bit word: the cells offset in bits 0 to 31, the flags and
// the prompt mark from bit 32 up. Assigning a whole Row therefore replaces the cells offset along
// with the flags.
struct Row {
  uint64_t word = 0;

  static constexpr unsigned kWrapBit = 32;
  static constexpr unsigned kWrapContinuationBit = 33;
  static constexpr unsigned kGraphemeBit = 34;
  static constexpr unsigned kStyledBit = 35;
  static constexpr unsigned kHyperlinkBit = 36;
  // The mark takes bits 37 and 38, which is why the next flag starts at 39.
  static constexpr unsigned kSemanticPromptShift = 37;
  static constexpr unsigned kKittyPlaceholderBit = 39;
  static constexpr unsigned kDirtyBit = 40;
  // Masking the word with this clears the flags and the prompt mark but leaves the row attached to
  // its cells, as moveLastRowToNewPage does with the row it gives up.
  static constexpr uint64_t kCellsMask = 0xFFFFFFFFull;
  static constexpr uint64_t kSideDataMask = uint64_t{1} << kGraphemeBit | uint64_t{1} << kStyledBit |
                                            uint64_t{1} << kHyperlinkBit | uint64_t{1} << kKittyPlaceholderBit;
  // Unlike kSideDataMask, this leaves out the kitty placeholder bit, so a row with only that flag
  // set does not count as having managed memory.
  static constexpr uint64_t kManagedMask = uint64_t{1} << kGraphemeBit | uint64_t{1} << kStyledBit |
                                           uint64_t{1} << kHyperlinkBit;

  // The offset fills the low half of the word, so the row starts with each flag off and the prompt
  // mark at None.
  static constexpr Row withCells(uint32_t cells_offset) { return Row{cells_offset}; }

  constexpr Offset<Cell> cells() const { return Offset<Cell>{static_cast<uint32_t>(word & kCellsMask)}; }

  constexpr bool wrap() const { return bit(kWrapBit); }
  constexpr void setWrap(bool on) { setBit(kWrapBit, on); }
  constexpr bool wrapContinuation() const { return bit(kWrapContinuationBit); }
  constexpr void setWrapContinuation(bool on) { setBit(kWrapContinuationBit, on); }
  constexpr bool grapheme() const { return bit(kGraphemeBit); }
  constexpr void setGrapheme(bool on) { setBit(kGraphemeBit, on); }
  constexpr bool styled() const { return bit(kStyledBit); }
  constexpr void setStyled(bool on) { setBit(kStyledBit, on); }
  constexpr bool hyperlink() const { return bit(kHyperlinkBit); }
  constexpr void setHyperlink(bool on) { setBit(kHyperlinkBit, on); }
  constexpr bool kittyVirtualPlaceholder() const { return bit(kKittyPlaceholderBit); }
  constexpr void setKittyVirtualPlaceholder(bool on) { setBit(kKittyPlaceholderBit, on); }
  constexpr bool dirty() const { return bit(kDirtyBit); }
  constexpr void setDirty(bool on) { setBit(kDirtyBit, on); }

  constexpr SemanticPrompt semanticPrompt() const {
    return static_cast<SemanticPrompt>((word >> kSemanticPromptShift) & 0x3);
  }
  // Both bits are cleared before the new mark goes in. Merely OR-ing Prompt (1) over
  // PromptContinuation (2) would leave 3, which is no mark.
  constexpr void setSemanticPrompt(SemanticPrompt mark) {
    word = (word & ~(uint64_t{0x3} << kSemanticPromptShift)) |
           (uint64_t{static_cast<uint8_t>(mark) & 0x3u} << kSemanticPromptShift);
  }

  // Any of grapheme, styled, hyperlink: cells may refer to side storage.
  constexpr bool managedMemory() const { return (word & kManagedMask) != 0; }

 private:
  constexpr bool bit(unsigned n) const { return (word >> n) & 1; }
  constexpr void setBit(unsigned n, bool on) {
    // The 1 must be 64 bits wide, because the flags start at bit 32 and shifting a 32-bit int that
    // far is undefined.
    word = on ? (word | uint64_t{1} << n) : (word & ~(uint64_t{1} << n));
  }
};
static_assert(sizeof(Row) == 8);

namespace row_layout_check {
// Starts from a zero word and returns all of it, so each assertion below proves both that the
// setter hits its bit and that it touches no other.
constexpr uint64_t wordWith(void (Row::*setter)(bool)) {
  Row row;
  (row.*setter)(true);
  return row.word;
}
static_assert(wordWith(&Row::setWrap) == uint64_t{1} << 32);
static_assert(wordWith(&Row::setWrapContinuation) == uint64_t{1} << 33);
static_assert(wordWith(&Row::setGrapheme) == uint64_t{1} << 34);
static_assert(wordWith(&Row::setStyled) == uint64_t{1} << 35);
static_assert(wordWith(&Row::setHyperlink) == uint64_t{1} << 36);
static_assert(wordWith(&Row::setKittyVirtualPlaceholder) == uint64_t{1} << 39);
static_assert(wordWith(&Row::setDirty) == uint64_t{1} << 40);
// With a nonzero offset in place, this checks that setting the mark leaves the offset intact: mark
// 2 shifted by 37 sets bit 38 alone.
constexpr uint64_t promptWord() {
  Row row = Row::withCells(0x12345678);
  row.setSemanticPrompt(SemanticPrompt::PromptContinuation);
  return row.word;
}
static_assert(promptWord() == (0x12345678ull | uint64_t{2} << 37));
}  // namespace row_layout_check

}  // namespace tvt
