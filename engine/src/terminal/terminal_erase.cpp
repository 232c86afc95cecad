// Erasing within the cursor row: EL (and DECSEL) and ECH.
#include <algorithm>

#include "sys/log.h"
#include "terminal/terminal.h"

namespace tvt {

namespace {

std::string_view eraseLineModeName(EraseLineMode mode) {
  switch (mode) {
    case EraseLineMode::Right: return "right";
    case EraseLineMode::Left: return "left";
    case EraseLineMode::Complete: return "complete";
    case EraseLineMode::RightUnlessPendingWrap: return "right_unless_pending_wrap";
  }
  return {};
}

// A mode above 3 has no name to look up, so eraseLine logs its number instead.
bool isKnown(EraseLineMode mode) { return static_cast<uint8_t>(mode) <= 3; }

}  // namespace

// Blanks cells [first, first + count) of the cursor row; respecting
// protection, only the runs of unprotected cells.
void Terminal::blankCursorRow(uint16_t first, uint16_t count, bool respect_protection) {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  Page& page = cursor.page_pin->pin().node->page;
  Row& row = *cursor.page_row;
  if (!respect_protection) {
    s.clearCells(page, row, first, count);
    return;
  }
  const std::span<Cell> cells = page.getCells(row);
  // The scan alternates between skipping protected cells and measuring an unprotected run. With
  // first 0, count 6 and columns 2 and 3 protected, it clears [0, 2) and then [4, 6).
  const uint16_t end = static_cast<uint16_t>(first + count);
  uint16_t x = first;
  while (x < end) {
    while (x < end && cells[x].isProtected()) ++x;
    const uint16_t run = x;
    while (x < end && !cells[x].isProtected()) ++x;
    // The run is empty when the range ends in protected cells, and then there is nothing to clear.
    if (x > run) s.clearCells(page, row, run, static_cast<uint16_t>(x - run));
  }
}

void Terminal::eraseLine(EraseLineMode mode, bool protected_request) {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  const std::span<Cell> cells = cursor.page_pin->pin().node->page.getCells(*cursor.page_row);
  uint16_t first = 0;
  uint16_t end = cols;
  if (mode == EraseLineMode::Right) {
    // On the second half of a wide character the erase starts one column earlier, so that its
    // first half does not stay behind alone: a tail at column 5 gives first = 4.
    first = cursor.x > 0 && cells[cursor.x].wide() == Wide::SpacerTail ? cursor.x - 1 : cursor.x;
    s.cursorResetWrap();
  } else if (mode == EraseLineMode::Left) {
    // The cursor's own cell is erased too, hence the + 1. With a wide character starting at column
    // 4, end goes from 5 to 6 to take in its tail, capped at cols.
    end = static_cast<uint16_t>(cursor.x + 1);
    if (cells[cursor.x].wide() == Wide::Wide) end = std::min<uint16_t>(end + 1, cols);
  } else if (mode != EraseLineMode::Complete) {
    // Modes without an implementation, RightUnlessPendingWrap among them, are logged and leave
    // before the row or the pending wrap is touched.
    if (isKnown(mode)) {
      log::err("terminal", "unimplemented erase line mode: ", eraseLineModeName(mode));
    } else {
      log::err("terminal", "unimplemented erase line mode: ", "@enumFromInt(", static_cast<unsigned>(mode), ")");
    }
    return;
  }
  cursor.pending_wrap = false;
  cursor.page_row->setDirty(true);
  const bool respect = protected_request || s.protected_mode == ProtectedMode::Iso;
  blankCursorRow(first, static_cast<uint16_t>(end - first), respect);
}

void Terminal::eraseChars(uint16_t count) {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  const uint16_t x = cursor.x;
  const uint16_t available = static_cast<uint16_t>(cols - x);
  // Here end is a number of cells counted from x, not a column. A count of 0 erases one cell, and
  // the count stops at the row's end: with 80 columns, x = 78 and count 5, end is 2.
  uint16_t end = std::min<uint16_t>(std::max<uint16_t>(count, 1), available);
  const std::span<Cell> cells = cursor.page_pin->pin().node->page.getCells(*cursor.page_row);
  // When the last cell to erase starts a wide character, its tail is taken along.
  if (end < available && cells[x + end - 1].wide() == Wide::Wide) ++end;
  s.splitWideAtEdges(x);
  s.splitWideAtEdges(static_cast<uint16_t>(x + end));
  s.cursorResetWrap();
  cursor.page_row->setDirty(true);
  blankCursorRow(x, end, s.protected_mode == ProtectedMode::Iso);
}

}  // namespace tvt
