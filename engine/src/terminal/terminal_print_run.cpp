// Printing a run of code points. Plain printable characters written where
// nothing special can happen (no wrap, insert mode, character set,
// hyperlink, wide or grapheme neighbour) are stored as precomputed cell
// words in one loop; everything else goes through print.
#include "terminal/terminal.h"

namespace tvt {

namespace {

bool isPlain(uint32_t cp) { return (cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF); }

bool plainCharsets(const CharsetState& state) {
  const Charset gl = state.slot(state.gl);
  return !state.single_shift && (gl == Charset::Utf8 || gl == Charset::Ascii);
}

// The cell can be overwritten without touching side data or neighbours.
bool plainTarget(const Cell& cell, uint16_t style_id) {
  return cell.wide() == Wide::Narrow && cell.contentTag() == ContentTag::Codepoint && !cell.hyperlink() &&
         (cell.styleId() == style_id || cell.styleId() == 0);
}

}  // namespace

size_t Terminal::printPlainRun(std::span<const uint32_t> cps) {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  if (status_display != 0 || cursor.pending_wrap || cursor.hyperlink_id != 0 || modes.get(mode::kInsert) ||
      !plainCharsets(s.charset)) {
    return 0;
  }
  const uint16_t right_limit =
      cursor.x > scrolling_region.right ? cols : static_cast<uint16_t>(scrolling_region.right + 1);
  Page& page = cursor.page_pin->pin().node->page;
  Row& row = *cursor.page_row;
  const std::span<Cell> cells = page.getCells(row);

  Cell pattern;
  pattern.setStyleId(cursor.style_id);
  pattern.setProtected(cursor.protected_);
  pattern.setSemanticContent(cursor.semantic_content);

  // The last column of the region is left to print, which sets the
  // pending-wrap flag there.
  uint16_t x = cursor.x;
  size_t n = 0;
  while (n < cps.size() && x + 1u < right_limit && isPlain(cps[n]) && plainTarget(cells[x], cursor.style_id)) {
    if (cursor.style_id != 0 && cells[x].styleId() == 0) page.styles.use(page.memory, cursor.style_id);
    Cell cell = pattern;
    cell.setCodepoint(cps[n]);
    cells[x] = cell;
    ++x;
    ++n;
  }
  if (n == 0) return 0;
  row.setDirty(true);
  if (cursor.style_id != 0) row.setStyled(true);
  previous_char = cps[n - 1];
  s.cursorAbsolute(x, cursor.y);
  return n;
}

}  // namespace tvt
