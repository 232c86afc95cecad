// What the print runs share: when they may store cells without print, and
// the cell words they store.
#pragma once

#include <cstdint>

#include "simd/cell_run.h"
#include "terminal/terminal.h"

namespace tvt::print_run {

inline bool plainCharsets(const CharsetState& state) {
  const Charset gl = state.slot(state.gl);
  return !state.single_shift && (gl == Charset::Utf8 || gl == Charset::Ascii);
}

// Where print would do more than write cells and move the cursor: the
// status line, a pending wrap, a hyperlink, insert mode, a translating
// character set.
inline bool open(const Terminal& terminal) {
  const Screen& s = terminal.screen();
  const Cursor& cursor = s.cursor();
  return terminal.status_display == 0 && !cursor.pending_wrap && cursor.hyperlink_id == 0 &&
         !terminal.modes.get(mode::kInsert) && plainCharsets(s.charset);
}

// A cell with any of these needs print: its grapheme, background, wide
// neighbour or hyperlink has to be cleared first.
constexpr uint64_t sideDataBits() {
  Cell cell;
  cell.setContentTag(ContentTag::BgColorRgb);
  cell.setWide(Wide::SpacerHead);
  cell.setHyperlink(true);
  return cell.word;
}

constexpr uint64_t styleBits(uint16_t id) {
  Cell cell;
  cell.setStyleId(id);
  return cell.word;
}

inline simd::CellRunBits runBits(const Cursor& cursor) {
  Cell pattern;
  pattern.setStyleId(cursor.style_id);
  pattern.setProtected(cursor.protected_);
  pattern.setSemanticContent(cursor.semantic_content);
  return {pattern.word, Cell::kCodepointShift, sideDataBits(), styleBits(0xFFFF), styleBits(cursor.style_id)};
}

}  // namespace tvt::print_run
