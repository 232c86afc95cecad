/*
 * Brings a snapshot up to date with a terminal by copying what changed, then clears the terminal's
 * redraw marks. An update chooses between a full and a partial pass, sizes the row array, copies
 * the cursor's look and the colours, and walks the viewport's rows through the linked pages. That
 * walk also finds the cursor's position. A row is copied in two stages, its raw words first and
 * its styles and extra code points after, where the row may have them. The steps that can fail
 * leave incomplete_ set, which turns the next update into a full one.
 */
#include "render/render_state.h"

#include <algorithm>
#include <cstring>

#include "terminal/modes.h"
#include "terminal/terminal.h"

namespace tvt::render {

namespace {

ViewportTop viewportTopOf(const Pin& pin) { return {pin.node, pin.node->serial, pin.y, pin.x}; }

// A style holding only the background a background-only cell carries.
Style backgroundStyle(const Cell& cell) {
  Style style;
  style.bg_color = cell.contentTag() == ContentTag::BgColorPalette ? StyleColor::index(cell.bgPalette())
                                                                    : StyleColor::fromRgb(cell.bgRgb());
  return style;
}

}  // namespace

Expected<void, UpdateError> RenderState::update(Terminal& terminal) {
  Screen& screen = terminal.screen();
  const Pin top = screen.pages().getTopLeft(PointTag::Viewport);
  const ViewportTop new_top = viewportTopOf(top);
  // Has to be decided before the row array, cols_ and viewport_top_ are overwritten below, since
  // it compares the terminal with those stored values.
  const bool full = needsFullRedraw(terminal, new_top);
  // The row array is sized first so that a failure leaves the stored size
  // agreeing with the rows there are.
  if (!rows_.resize(allocator_, terminal.rows)) {
    incomplete_ = true;
    return fail(UpdateError::OutOfMemory);
  }
  cols_ = terminal.cols;
  viewport_top_ = new_top;
  copyCursor(terminal);
  copyColors(terminal);

  // Set ahead of the walk because copyRows clears row and page dirty flags as it goes. After a
  // failure part way those marks are gone, and only a full pass is sure to pick the rows up again.
  incomplete_ = true;
  const Expected<bool, UpdateError> copied = copyRows(terminal, top, full);
  if (!copied) return fail(copied.error());
  incomplete_ = false;

  if (full) {
    dirty_ = Dirty::Full;
    active_screen_ = terminal.screens.activeKey();
  } else if (*copied && dirty_ == Dirty::False) {
    // Only a level of False is raised here, so a Full the host has not lowered yet survives a
    // partial pass.
    dirty_ = Dirty::Partial;
  }
  // needsFullRedraw reads these three marks, so leaving them set would make the next update full
  // again.
  terminal.flags.setDirtyPalette(false);
  terminal.flags.setDirtyClear(false);
  screen.dirty = 0;
  return {};
}

// Snapshot rows are stored by viewport index, so a moved top changes what each index shows: going
// from y 10 to y 11 in one node makes the tops differ and all rows are copied. Before the first
// update viewport_top_ is empty and is not compared; the stored size of 0 by 0 then differs from
// that of a terminal with any rows or columns.
bool RenderState::needsFullRedraw(const Terminal& terminal, const ViewportTop& top) const {
  return incomplete_ || terminal.screens.activeKey() != active_screen_ || terminal.flags.dirtyPalette() ||
         terminal.flags.dirtyClear() || terminal.screen().dirty != 0 || terminal.rows != rows_.size() ||
         terminal.cols != cols_ || (viewport_top_ && *viewport_top_ != top);
}

void RenderState::copyCursor(const Terminal& terminal) {
  // The cast keeps the number, so the terminal's shape values have to agree with
  // CursorVisualStyle.
  cursor_.style = static_cast<CursorVisualStyle>(terminal.screen().cursor().shape);
  cursor_.visible = terminal.modes.get(mode::kCursorVisible);
  cursor_.blinking = terminal.modes.get(mode::kCursorBlinking);
  // The terminal keeps no password-input state of its own yet.
  cursor_.password_input = false;
  // The position starts as outside the viewport and is filled in by findCursor during the row
  // walk, so a cursor scrolled out of view stays that way.
  cursor_.in_viewport = false;
  cursor_.x = 0;
  cursor_.y = 0;
  cursor_.wide_tail = false;
}

// The program's colour wins over the host's default. Without a background
// or a foreground at all the previous pair stays, unswapped.
void RenderState::copyColors(const Terminal& terminal) {
  const Colors& colors = terminal.colors;
  cursor_color_ = colors.cursor.current ? colors.cursor.current : colors.cursor.default_value;
  palette_ = colors.palette;
  const std::optional<color::Rgb> background =
      colors.background.current ? colors.background.current : colors.background.default_value;
  const std::optional<color::Rgb> foreground =
      colors.foreground.current ? colors.foreground.current : colors.foreground.default_value;
  // The cursor colour and the palette have already been taken over by now; only the pair is left
  // alone.
  if (!background || !foreground) return;
  const bool reverse = terminal.modes.get(mode::kReverseColors);
  background_ = reverse ? *foreground : *background;
  foreground_ = reverse ? *background : *foreground;
}

// A page met with its whole-page dirty flag has all its rows copied; the
// flag is cleared once the walk has left that page for another flagged one,
// or at the end.
Expected<bool, UpdateError> RenderState::copyRows(Terminal& terminal, const Pin& top, bool full) {
  PageNode* dirty_page = nullptr;
  bool copied = false;
  PageNode* node = top.node;
  uint16_t y = top.y;
  for (uint16_t index = 0; index < rows_.size() && node; ++index) {
    Page& page = node->page;
    Row& row = page.getRow(y);
    // Tried for rows that need no copy as well, because the cursor can move while the row's
    // content stays the same. Once it is found the search stops.
    if (!cursor_.in_viewport) findCursor(terminal, Pin{node, y, 0}, index);
    bool copy = full;
    if (!copy && node == dirty_page) {
      copy = true;
    } else if (!copy && page.dirty) {
      if (dirty_page) dirty_page->page.dirty = false;
      dirty_page = node;
      copy = true;
    } else if (!copy) {
      copy = row.dirty();
    }
    if (copy) {
      if (!copyRow(index, page, row)) return fail(UpdateError::OutOfMemory);
      copied = true;
    }
    // The viewport may span pages. With 50 rows in the first page, top.y at 45 and 10 rows to
    // show, indices 0 to 4 take rows 45 to 49 and indices 5 to 9 take rows 0 to 4 of the next
    // node.
    if (++y >= page.size.rows) {
      node = node->next;
      y = 0;
    }
  }
  if (dirty_page) dirty_page->page.dirty = false;
  return copied;
}

void RenderState::findCursor(const Terminal& terminal, const Pin& pin, uint16_t index) {
  const Cursor& cursor = terminal.screen().cursor();
  if (!cursor.page_pin || !cursor.page_pin->pin().sameRow(pin)) return;
  cursor_.in_viewport = true;
  cursor_.y = index;
  cursor_.x = cursor.x;
  const Page& page = pin.node->page;
  const std::span<const Cell> cells = page.getCells(page.getRow(pin.y));
  // The cursor stands on the second half of a wide character when the cell to its left is wide:
  // with such a character at x 4, a cursor at x 5 gives true. The first test keeps x - 1 from
  // going below 0, the second keeps it within the row.
  cursor_.wide_tail = cursor.x > 0 && cursor.x - 1u < cells.size() && cells[cursor.x - 1].wide() == Wide::Wide;
}

bool RenderState::copyRow(uint16_t index, const Page& page, Row& row) {
  row.setDirty(false);
  SnapshotCells& cells = rows_.cells()[index];
  // The size drops to 0 along with the arena, so that if reserve fails the row reads as empty
  // instead of keeping slices into an arena that was reset.
  if (cells.size() != 0) {
    rows_.arenas()[index].reset();
    cells.setSize(0);
  }
  rows_.dirty()[index] = true;
  rows_.raw()[index] = row.word;
  if (!cells.reserve(allocator_, cols_)) return false;
  const std::span<const Cell> source = page.getCells(row);
  // The page's row may be narrower or wider than the snapshot. With 60 source cells and cols_ at
  // 80, 60 words are copied and the last 20 are zeroed; with 100 source cells only the first 80
  // are taken.
  const size_t copied = std::min<size_t>(source.size(), cols_);
  std::memcpy(cells.raw(), source.data(), copied * sizeof(uint64_t));
  std::fill(cells.raw() + copied, cells.raw() + cols_, uint64_t{0});
  cells.setSize(cols_);
  // Slices and styles from an earlier copy stay in place here. Readers have to check the raw word
  // before using them.
  if (!row.managedMemory()) return true;
  return copySideData(index, page, row);
}

// Styles and grapheme copies, for rows whose word says their cells may
// have them.
bool RenderState::copySideData(uint16_t index, const Page& page, const Row& row) {
  SnapshotCells& cells = rows_.cells()[index];
  GraphemeArena& arena = rows_.arenas()[index];
  const std::span<const Cell> source = page.getCells(row).first(std::min<size_t>(page.size.cols, cols_));
  for (size_t x = 0; x < source.size(); ++x) {
    const Cell& cell = source[x];
    if (cell.styleId() != 0) cells.styles()[x] = page.styles.get(page.memory, cell.styleId());
    switch (cell.contentTag()) {
      case ContentTag::Codepoint: break;
      case ContentTag::CodepointGrapheme: {
        const std::optional<std::span<const uint32_t>> extra = page.lookupGrapheme(cell);
        // A lookup that finds nothing counts as no extra code points and does not fail the row.
        const std::optional<GraphemeSlice> slice =
            arena.append(allocator_, extra.value_or(std::span<const uint32_t>{}));
        if (!slice) return false;
        cells.graphemes()[x] = *slice;
        break;
      }
      case ContentTag::BgColorPalette:
      // Comes after the style id copy above, so for a background-only cell this style is the one
      // that stays in the slot.
      case ContentTag::BgColorRgb: cells.styles()[x] = backgroundStyle(cell); break;
    }
  }
  return true;
}

}  // namespace tvt::render
