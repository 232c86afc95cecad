// Printing one code point at the cursor: its width, joining combining and
// zero-width characters to the character before, grapheme clusters (mode
// 2027), insert mode, autowrap with the pending-wrap state, and wide
// characters at the right margin.
#include <array>
#include <span>

#include "sys/log.h"
#include "terminal/print_characters.h"
#include "terminal/terminal.h"
#include "unicode/grapheme_break.h"
#include "unicode/properties.h"

namespace tvt {

namespace {

using print_characters::hasText;
using print_characters::isVariationSelector;
using print_characters::kEmojiPresentation;

constexpr std::string_view kScope = "terminal";

// The span belongs to the page the cursor is on now; fetch it again after anything that may move
// the cursor to another row or page.
std::span<Cell> cursorRowCells(Cursor& cursor) {
  return cursor.page_pin->pin().node->page.getCells(*cursor.page_row);
}

Page& cursorPage(Cursor& cursor) { return cursor.page_pin->pin().node->page; }

// C0 controls and DEL are executed by the stream, never shown: printing
// them would turn CAN, SUB, DEL and stray bytes of binary output into glyphs.
// The C1 controls arrive here UTF-8 encoded (U+0080..U+009F) and are dropped
// the same way.
bool isControl(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

// The order matters: joining and zero-width handling come first because they use no new cell, and
// a deferred wrap comes before the insert shift so that the blanks open on the row that gets the
// character.
Expected<void, TerminalError> Terminal::print(uint32_t cp) {
  if (status_display != 0 || isControl(cp)) return {};
  Cursor& cursor = screen().cursor();
  // One past the last usable column. With 80 columns and a region ending at 39, a cursor at 10
  // gets 40 and a cursor at 50 gets 80.
  const uint16_t right_limit =
      cursor.x > scrolling_region.right ? cols : static_cast<uint16_t>(scrolling_region.right + 1);

  // joinGrapheme looks at the cell left of the cursor, so column 0 must not reach it.
  if (cp > 255 && cursor.x > 0 && modes.get(mode::kGraphemeCluster)) {
    const auto joined = joinGrapheme(cp, right_limit);
    if (!joined) return fail(joined.error());
    if (*joined) return {};
  }

  const uint8_t width = cp <= 255 ? 1 : unicode::properties(cp).width();
  if (width == 0) return printZeroWidth(cp);

  // Set only past the zero-width and joining returns, so a combining mark does not replace the
  // character it follows.
  previous_char = cp;
  if (cursor.pending_wrap && modes.get(mode::kWraparound)) {
    if (auto wrapped = printWrap(); !wrapped) return wrapped;
  }
  // At 80 columns a narrow character in column 79 skips the shift, as there is nothing to its
  // right to move.
  if (modes.get(mode::kInsert) && cursor.x + width < cols) insertBlanks(width);

  if (width == 1) {
    cursor.page_row->setDirty(true);
    printCell(cp, Wide::Narrow);
  } else if (auto placed = printWide(cp, right_limit); !placed) {
    return fail(placed.error());
  } else if (!*placed) {
    return {};
  }

  // After a wide character the cursor is on its tail, so one step is enough in both cases. In the
  // last column the cursor stays put and the wrap waits for the next character.
  if (cursor.x + 1u == right_limit) {
    cursor.pending_wrap = true;
  } else {
    screen().cursorToColumn(static_cast<uint16_t>(cursor.x + 1));
  }
  return {};
}

// False when the character could not be placed (no room, no autowrap).
Expected<bool, TerminalError> Terminal::printWide(uint32_t cp, uint16_t right_limit) {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  // A one-column region can never hold both halves, so a blank is written and print advances as if
  // the character had been placed.
  if (right_limit - scrolling_region.left <= 1) {
    cursor.page_row->setDirty(true);
    printCell(0, Wide::Narrow);
    return true;
  }
  if (cursor.x + 1u == right_limit) {
    if (!modes.get(mode::kWraparound)) return false;
    if (right_limit == cols) cursor.page_row->setWrap(true);
    // The spacer head records that the wide character went to the next row. At a margin inside the
    // screen the cell is just a blank.
    printCell(0, right_limit == cols ? Wide::SpacerHead : Wide::Narrow);
    if (auto wrapped = printWrap(); !wrapped) return fail(wrapped.error());
  }
  // This must follow the wrap, because page_row is then the new row.
  cursor.page_row->setDirty(true);
  printCell(cp, Wide::Wide);
  s.cursorToColumn(static_cast<uint16_t>(cursor.x + 1));
  printCell(0, Wide::SpacerTail);
  return true;
}

Expected<void, TerminalError> Terminal::printWrap() {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  // Taken before index() and the move below change the cursor's position.
  const bool mark = cursor.x + 1u == cols;
  if (mark) cursor.page_row->setWrap(true);
  // Saved and put back around the move, so the text after the wrap keeps the semantic kind of the
  // text before it.
  const SemanticContent content = cursor.semantic_content;
  const bool clear_at_eol = cursor.semantic_clear;
  if (auto indexed = index(); !indexed) return indexed;
  s.cursorAbsolute(scrolling_region.left, cursor.y);
  cursor.semantic_content = content;
  cursor.semantic_clear = clear_at_eol;
  if (content == SemanticContent::Prompt) cursor.page_row->setSemanticPrompt(SemanticPrompt::PromptContinuation);
  // Pairs with the wrap flag on the old row. A wrap at a margin inside the screen sets neither.
  if (mark) cursor.page_row->setWrapContinuation(true);
  return {};
}

Expected<void, TerminalError> Terminal::printZeroWidth(uint32_t cp) {
  // In this mode joinGrapheme has already had its chance, so what still arrives here has nothing
  // to join and is dropped.
  if (modes.get(mode::kGraphemeCluster)) return {};
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  if (cursor.x == 0) {
    log::warn(kScope, "zero-width character with no prior character, ignoring");
    return {};
  }
  const std::span<Cell> cells = cursorRowCells(cursor);
  Cell* prev = &cells[cursor.x - 1];
  // The text of a wide character is in its first half: with the cursor at 5 and a tail at 4, the
  // mark goes to column 3.
  if (prev->wide() == Wide::SpacerTail && cursor.x >= 2) prev = &cells[cursor.x - 2];
  if (!hasText(*prev)) {
    log::warn(kScope, "zero-width character with no prior character, ignoring");
    return {};
  }
  if (isVariationSelector(cp) &&
      unicode::properties(prev->codepoint()).breakClass() != unicode::BreakClass::ExtendedPictographic) {
    return {};
  }
  cursor.page_row->setDirty(true);
  if (auto appended = s.appendGrapheme(*prev, cp); !appended) return fail(TerminalError::OutOfMemory);
  return {};
}

// True when cp joined the cluster before the cursor, or was dropped as part
// of it.
Expected<bool, TerminalError> Terminal::joinGrapheme(uint32_t cp, uint16_t right_limit) {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  const bool wraparound = modes.get(mode::kWraparound);
  std::span<Cell> cells = cursorRowCells(cursor);
  // Distance back from the cursor to the previous character. It is 0 when the cursor still rests
  // on that character in the last column: pending_wrap tells this with autowrap on, the cell's
  // text with it off.
  uint16_t left = 1;
  if (wraparound) {
    left = cursor.pending_wrap ? 0 : 1;
  } else if (cursor.x + 1u == right_limit) {
    left = hasText(cells[cursor.x]) ? 0 : 1;
  }
  uint16_t prev_x = static_cast<uint16_t>(cursor.x - left);
  if (cells[prev_x].wide() == Wide::SpacerTail && prev_x > 0) {
    --prev_x;
    ++left;
  }
  // A copy, so the width tests below see the cell as it was before any change.
  const Cell prev = cells[prev_x];
  if (!hasText(prev)) return false;

  // The stored cluster is replayed to rebuild the break state. For a base with extras A and B the
  // pairs tested are base-A, A-B and finally B-cp.
  uint8_t state = 0;
  uint32_t cp1 = prev.codepoint();
  if (const auto extras = prev.hasGrapheme() ? cursorPage(cursor).lookupGrapheme(cells[prev_x]) : std::nullopt) {
    for (uint32_t e : *extras) {
      unicode::graphemeBreak(cp1, e, state);
      cp1 = e;
    }
  }
  if (unicode::graphemeBreak(cp1, cp, state)) return false;

  enum class Change { None, Wide, Narrow } change = Change::None;
  if (isVariationSelector(cp)) {
    // Returning true drops the selector: print must not go on to place it as a character of its
    // own.
    if (!unicode::properties(prev.codepoint()).emojiVariationBase()) return true;
    change = cp == kEmojiPresentation ? Change::Wide : Change::Narrow;
  } else if (!unicode::properties(cp).zeroWidthInGrapheme()) {
    change = Change::Wide;
  }

  if (change == Change::Wide && prev.wide() != Wide::Wide) {
    s.cursorAbsolute(prev_x, cursor.y);
    if (cursor.x + 1u == right_limit) {
      if (!wraparound) return true;
      if (auto moved = wrapClusterToNextRow(right_limit); !moved) return fail(moved.error());
    } else {
      cursor.page_cell->setWide(Wide::Wide);
    }
    // Read back from the cursor because the cluster may now be at the start of the next row.
    prev_x = cursor.x;
    s.cursorToColumn(static_cast<uint16_t>(cursor.x + 1));
    printCell(0, Wide::SpacerTail);
    if (cursor.x + 1u == right_limit) {
      cursor.pending_wrap = true;
    } else {
      s.cursorToColumn(static_cast<uint16_t>(cursor.x + 1));
    }
  } else if (change == Change::Narrow && prev.wide() == Wide::Wide) {
    // Both halves become narrow and the cursor takes the freed column: with the base at 3 and the
    // cursor at 5 it returns to 4. In the last column it is already there, so only the pending
    // wrap is cancelled.
    cells[prev_x].setWide(Wide::Narrow);
    cells[prev_x + 1].setWide(Wide::Narrow);
    if (cursor.x + 1u == right_limit) {
      cursor.pending_wrap = false;
    } else {
      s.cursorAbsolute(static_cast<uint16_t>(cursor.x - 1), cursor.y);
    }
  }

  cursor.page_row->setDirty(true);
  // Widening may have moved the cluster to another row or page, so the earlier span cannot be
  // used.
  cells = cursorRowCells(cursor);
  if (auto appended = s.appendGrapheme(cells[prev_x], cp); !appended) return fail(TerminalError::OutOfMemory);
  return true;
}

// The cursor is on a narrow cluster in the last column of the region that
// must become wide: the cluster moves to the start of the next row and its
// old cell becomes empty (a spacer head at the screen's edge).
Expected<void, TerminalError> Terminal::wrapClusterToNextRow(uint16_t right_limit) {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  Page& old_page = cursorPage(cursor);
  Cell& old_cell = *cursor.page_cell;
  // The base and its extras are read out first, since printCell below overwrites the cell and
  // frees its grapheme. At most 64 extras move along; later ones are dropped.
  const uint32_t base = old_cell.codepoint();
  std::array<uint32_t, 64> extras{};
  size_t extra_count = 0;
  if (const auto stored = old_page.lookupGrapheme(old_cell)) {
    for (uint32_t e : *stored) {
      if (extra_count == extras.size()) break;
      extras[extra_count++] = e;
    }
  }
  if (right_limit == cols) cursor.page_row->setWrap(true);
  printCell(0, right_limit == cols ? Wide::SpacerHead : Wide::Narrow);
  if (auto wrapped = printWrap(); !wrapped) return wrapped;
  // The cursor stays on the new base cell, where the extras are attached in their old order;
  // joinGrapheme then writes the tail.
  printCell(base, Wide::Wide);
  for (size_t i = 0; i < extra_count; ++i) {
    if (auto appended = s.appendGrapheme(*cursor.page_cell, extras[i]); !appended) {
      return fail(TerminalError::OutOfMemory);
    }
  }
  return {};
}

}  // namespace tvt
