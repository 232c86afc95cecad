// Writing one cell at the cursor: the character set translation, repair of a
// wide character the write cuts in half, and the cell's side data.
#include "sys/log.h"
#include "terminal/charset_map.h"
#include "terminal/terminal.h"

namespace tvt {

namespace {

constexpr std::string_view kScope = "terminal";

bool rowHasHyperlink(const Page& page, const Row& row) {
  for (const Cell& cell : page.getCells(row)) {
    if (cell.hyperlink()) return true;
  }
  return false;
}

// A wide character that started at the end of the row above (a spacer head
// there) no longer continues here once columns 0-1 are rewritten.
void unmarkSpacerHeadAbove(Screen& screen) {
  const Cursor& cursor = screen.cursor();
  if (cursor.y == 0 || cursor.x > 1) return;
  const Screen::EdgeCell last = screen.cursorCellEndOfPrevRow();
  if (!last.cell || last.cell->wide() != Wide::SpacerHead) return;
  last.cell->setWide(Wide::Narrow);
  last.row->setDirty(true);
}

// Consumes a pending single shift.
Charset activeCharset(CharsetState& state) {
  if (state.single_shift) {
    state.single_shift = false;
    return state.slot(state.single_shift_slot);
  }
  return state.slot(state.gl);
}

}  // namespace

void Terminal::printCell(uint32_t cp, Wide wide) {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  cp = charset::translate(activeCharset(s.charset), cp);

  Page& page = cursor.page_pin->pin().node->page;
  Row& row = *cursor.page_row;
  Cell& cell = *cursor.page_cell;

  if (cell.wide() != wide) {
    if (cell.wide() == Wide::Wide) {
      if (cursor.x + 1u < cols) s.clearCells(page, row, static_cast<uint16_t>(cursor.x + 1), 1);
      unmarkSpacerHeadAbove(s);
    } else if (cell.wide() == Wide::SpacerTail && cursor.x > 0) {
      s.clearCells(page, row, static_cast<uint16_t>(cursor.x - 1), 1);
      unmarkSpacerHeadAbove(s);
    }
  }

  if (cell.hasGrapheme()) {
    page.clearGrapheme(cell);
    if (!page.rowHasGrapheme(row)) row.setGrapheme(false);
  }

  const uint16_t old_style = cell.styleId();
  const bool had_hyperlink = cell.hyperlink();
  if (old_style != cursor.style_id && old_style != 0) page.styles.release(page.memory, old_style);

  Cell written = Cell::withCodepoint(cp);
  written.setStyleId(cursor.style_id);
  written.setWide(wide);
  written.setProtected(cursor.protected_);
  written.setSemanticContent(cursor.semantic_content);
  cell = written;

  if (old_style != cursor.style_id && cursor.style_id != 0) {
    page.styles.use(page.memory, cursor.style_id);
    row.setStyled(true);
  }
  if (cp == kKittyPlaceholder) row.setKittyVirtualPlaceholder(true);

  if (cursor.hyperlink_id != 0) {
    auto linked = s.cursorSetHyperlink();
    if (linked) return;
    log::warn(kScope, "error reallocating for more hyperlink space, ignoring hyperlink err=", "error.",
              errorName(linked.error()));
  }
  if (had_hyperlink) {
    // Growing the page for the link may have moved the cursor to a new page.
    Page& current = cursor.page_pin->pin().node->page;
    current.clearHyperlink(*cursor.page_cell);
    if (!rowHasHyperlink(current, *cursor.page_row)) cursor.page_row->setHyperlink(false);
  }
}

}  // namespace tvt
