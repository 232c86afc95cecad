/*
 * Builds and tears down a screen, moves its cursor and blanks cells. The cursor's position is held
 * three ways, as x and y, as a tracked pin in the page list, and as cached row and cell pointers,
 * and the movement code keeps them in step. Its style and hyperlink ids count references in one
 * page only, so a move to another page, or a page replaced under the cursor, means registering
 * both again. Blanking first lets the page release what the cells hold, then writes the cursor's
 * background over them if it has one.
 */
#include "terminal/screen.h"

#include <cassert>

#include "page/page_node.h"
#include "sys/log.h"

namespace tvt {

namespace {
constexpr std::string_view kScope = "screen";

void markDirty(const Pin& pin) { pin.node->page.getRow(pin.y).setDirty(true); }
}  // namespace

Screen::Screen(const Allocator& allocator) : allocator_(allocator), pages_(allocator), images_(allocator) {}

Screen::~Screen() { deinit(); }

Screen* Screen::create(const Allocator& allocator, const ScreenOptions& options) {
  Screen* screen = allocator.create<Screen>(allocator);
  if (!screen) return nullptr;
  if (!screen->init(options)) {
    allocator.destroy(screen);
    return nullptr;
  }
  return screen;
}

void Screen::destroy(Screen* screen) {
  if (!screen) return;
  // Copied out first, because the allocator member goes away with the screen it has to free.
  const Allocator allocator = screen->allocator_;
  allocator.destroy(screen);
}

bool Screen::init(const ScreenOptions& options) {
  if (!pages_.init(options.cols, options.rows, options.max_scrollback)) return false;
  const auto pin = pages_.trackPin(pages_.getTopLeft(PointTag::Active));
  if (!pin) {
    pages_.deinit();
    return false;
  }
  cursor_.page_pin = *pin;
  recomputeCursorCache();
  // A non-zero limit over an empty store evicts nothing and cannot fail.
  if (!images_.setLimit(pages_, options.image_limit)) {
    deinit();
    return false;
  }
  // Only the low three bits are kept: 0x0F becomes 0x07.
  images_.media = options.image_media & 0x7;
  // A limit of zero sends cursorDownScroll down the path that discards the top row instead of
  // growing the list.
  no_scrollback = options.max_scrollback == 0;
  return true;
}

void Screen::deinit() {
  // The images are given the page list to let go of, so they go before pages_.deinit().
  images_.deinit(pages_);
  CursorHyperlink::destroy(allocator_, cursor_.hyperlink);
  CursorHyperlink::destroy(allocator_, spare_hyperlink_);
  // Cleared because the destructor calls deinit too, possibly after a failed init already has; the
  // second call must not find the freed links again.
  cursor_.hyperlink = nullptr;
  spare_hyperlink_ = nullptr;
  cursor_.hyperlink_id = 0;
  pages_.deinit();
  cursor_.page_pin = nullptr;
  cursor_.page_row = nullptr;
  cursor_.page_cell = nullptr;
}

// Both pointers reach into the page's own memory, so this has to run after each change of the pin
// or its node. The pin must already be set.
void Screen::recomputeCursorCache() {
  const Pin& pin = cursor_.page_pin->pin();
  Page& page = pin.node->page;
  cursor_.page_row = &page.getRow(pin.y);
  cursor_.page_cell = &page.getCell(pin.y, pin.x);
}

void Screen::adoptReplacedNode(uint64_t before) {
  recomputeCursorCache();
  // The serial tells whether the node was replaced. If it is unchanged, the cursor's ids still
  // count in this page and registering them again would take extra references.
  if (cursor_.page_pin->pin().node->serial == before) return;
  if (cursor_.style_id != 0) {
    if (auto added = addCursorStyle(); !added) {
      log::err(kScope, "failed to update style on cursor change err=", "error.", errorName(added.error()));
    }
  }
  if (CursorHyperlink* link = cursor_.hyperlink) {
    // Detached before registering, since startHyperlinkOnce begins with endHyperlink, which would
    // otherwise release the old page's id in the new page and retire the link still being read.
    cursor_.hyperlink = nullptr;
    cursor_.hyperlink_id = 0;
    reregisterHyperlink(link, "failed to update hyperlink on cursor change err=");
  }
}

// Marks both the row left and the row entered dirty when the position changes. Callers set cursor
// x and y beforehand, because the closing check compares them with the pin.
void Screen::moveCursorPin(Pin target) {
  target.garbage = false;
  const Pin old = cursor_.page_pin->pin();
  if (!old.sameRow(target) || old.x != target.x) {
    markDirty(old);
    markDirty(target);
  }
  if (target.node == old.node) {
    pages_.setTrackedPin(cursor_.page_pin, target);
    recomputeCursorCache();
  } else {
    changeCursorPage(target);
  }
  checkCursor();
}

// The cursor's style and hyperlink ids belong to the page it leaves; they
// are registered again in the page it enters.
void Screen::changeCursorPage(Pin target) {
  // Taken before the pin moves, as cursorPage() follows the pin and the releases below must reach
  // the page that issued the ids.
  Page& old_page = cursorPage();
  std::optional<Style> remembered;
  if (cursor_.style_id != 0) {
    remembered = cursor_.style;
    old_page.styles.release(old_page.memory, cursor_.style_id);
    cursor_.style = Style{};
    cursor_.style_id = 0;
  }
  CursorHyperlink* link = cursor_.hyperlink;
  if (link) {
    old_page.hyperlink_set.release(old_page.memory, cursor_.hyperlink_id);
    cursor_.hyperlink_id = 0;
    cursor_.hyperlink = nullptr;
  }
  pages_.setTrackedPin(cursor_.page_pin, target);
  recomputeCursorCache();
  if (remembered) {
    cursor_.style = *remembered;
    if (auto updated = manualStyleUpdate(); !updated) {
      log::err(kScope, "failed to update style on cursor change err=", "error.", errorName(updated.error()));
      // Without room for the style the cursor carries on with the default one, so id and style
      // still agree.
      cursor_.style = Style{};
      cursor_.style_id = 0;
    }
  }
  if (link) reregisterHyperlink(link, "failed to update hyperlink on cursor change err=");
}

void Screen::cursorDown(uint16_t n) {
  cursor_.y = static_cast<uint16_t>(cursor_.y + n);
  moveCursorPin(cursor_.page_pin->pin().down(n).pin);
}

// A move within the row skips the page walk. Otherwise the walk is the difference in rows: from
// row 5 to row 2 it goes up 3.
void Screen::cursorAbsolute(uint16_t x, uint16_t y) {
  if (y == cursor_.y) return cursorToColumn(x);
  const Pin from = cursor_.page_pin->pin();
  Pin target = y >= cursor_.y ? from.down(y - cursor_.y).pin : from.up(cursor_.y - y).pin;
  target.x = x;
  cursor_.x = x;
  cursor_.y = y;
  moveCursorPin(target);
}

// The row stays the same, so the page and the cursor's ids do too. x must be below the column
// count, as it indexes the row's cells directly.
void Screen::cursorToColumn(uint16_t x) {
  Pin target = cursor_.page_pin->pin();
  Page& page = target.node->page;
  Row& row = page.getRow(target.y);
  if (target.x != x) row.setDirty(true);
  target.x = x;
  target.garbage = false;
  pages_.setTrackedPin(cursor_.page_pin, target);
  cursor_.x = x;
  cursor_.page_row = &row;
  cursor_.page_cell = &page.getCells(row)[x];
  checkCursor();
}

void Screen::reloadPosition() {
  std::optional<Point> point = pages_.pointFromPin(PointTag::Active, cursor_.page_pin->pin());
  if (!point) {
    pages_.setTrackedPin(cursor_.page_pin, pages_.getTopLeft(PointTag::Active));
    point = Point{PointTag::Active, 0, 0};
  }
  cursor_.x = cursor_.page_pin->pin().x;
  cursor_.y = static_cast<uint16_t>(point->y);
  recomputeCursorCache();
}

void Screen::cursorReload() {
  reloadPosition();
  if (cursor_.style_id != 0) {
    if (auto updated = manualStyleUpdate(); !updated) {
      log::err(kScope, "failed to update style on cursor reload err=", "error.", errorName(updated.error()));
      cursor_.style = Style{};
      cursor_.style_id = 0;
    }
  }
  checkCursor();
}

Screen::EdgeCell Screen::cursorCellEndOfPrevRow() {
  const PinWalk above = cursor_.page_pin->pin().up(1);
  if (!above.complete()) return {};
  Page& page = above.pin.node->page;
  Row& row = page.getRow(above.pin.y);
  return {&page, &row, &page.getCells(row)[pages_.cols() - 1]};
}

// The colour goes into the cell itself and no style id is set, so filled cells need no style
// reference. With no background the result is the all-zero cell.
Cell Screen::blankCell() const {
  Cell cell;
  if (cursor_.style_id == 0) return cell;
  const StyleColor& bg = cursor_.style.bg_color;
  if (bg.tag == ColorTag::Palette) cell.setBgPalette(bg.palette);
  if (bg.tag == ColorTag::Rgb) cell.setBgRgb(bg.rgb);
  return cell;
}

// Overwrites without releasing anything, so the run must already be free of graphemes, links and
// styles.
void Screen::fillBlank(Page& page, Row& row, uint16_t first, uint16_t count) {
  const Cell blank = blankCell();
  std::span<Cell> cells = page.getCells(row).subspan(first, count);
  for (Cell& cell : cells) cell = blank;
}

void Screen::clearCells(Page& page, Row& row, uint16_t first, uint16_t count) {
  const uint16_t end = static_cast<uint16_t>(first + count);
  // Releases graphemes, hyperlinks and style references and updates the
  // row's flags; a whole row also loses its placeholder flag.
  page.clearCells(row, first, end);
  if (first == 0 && end == page.size.cols) row.setKittyVirtualPlaceholder(false);
  // The run is zero now: only a background colour needs writing.
  if (blankCell().word != 0) fillBlank(page, row, first, count);
}

void Screen::clearRows(Point top, std::optional<Point> bottom, bool protected_only) {
  const uint16_t cols = pages_.cols();
  RowIterator rows = pages_.rowIterator(Direction::RightDown, top, bottom);
  for (std::optional<Pin> pin = rows.next(); pin; pin = rows.next()) {
    Page& page = pin->node->page;
    Row& row = page.getRow(pin->y);
    if (!protected_only) {
      clearCells(page, row, 0, cols);
      // Rebuilds the row word from its cell location alone, dropping flags such as wrap. The dirty
      // flag is set afterwards, or it would be lost here.
      row = Row::withCells(row.cells().value);
      row.setDirty(true);
      continue;
    }
    std::span<Cell> cells = page.getCells(row);
    // Clears each unprotected run in one call. With 10 columns and columns 3 and 4 protected, it
    // clears 3 cells from column 0, then 5 from column 5.
    for (uint16_t x = 0; x < cols;) {
      if (cells[x].isProtected()) {
        ++x;
        continue;
      }
      uint16_t end = x;
      while (end < cols && !cells[end].isProtected()) ++end;
      clearCells(page, row, x, static_cast<uint16_t>(end - x));
      x = end;
    }
    row.setDirty(true);
  }
  checkCursor();
}

// Undoes a soft wrap on both sides: this row's wrap flag and the next row's continuation flag go
// together, and the spacer left in the last column for a wide character that wrapped is blanked.
void Screen::cursorResetWrap() {
  cursor_.pending_wrap = false;
  Row& row = *cursor_.page_row;
  if (!row.wrap()) return;
  row.setWrap(false);
  const PinWalk below = cursor_.page_pin->pin().down(1);
  if (below.complete()) {
    Row& next = below.pin.node->page.getRow(below.pin.y);
    next.setWrapContinuation(false);
    next.setDirty(true);
  }
  Page& page = cursorPage();
  const auto last = static_cast<uint16_t>(page.size.cols - 1);
  if (page.getCells(row)[last].wide() == Wide::SpacerHead) clearCells(page, row, last, 1);
}

// Clears a wide character that straddles the boundary just before column end, so that neither half
// is left alone. With end 5, a wide cell in column 4 is cleared along with column 5.
void Screen::splitWideAtEdges(uint16_t end) {
  Page& page = cursorPage();
  Row& row = *cursor_.page_row;
  std::span<Cell> cells = page.getCells(row);
  const uint16_t cols = page.size.cols;
  if (end >= cols) {
    if (row.wrap() && cells[cols - 1].wide() == Wide::SpacerHead) clearCells(page, row, cols - 1, 1);
    return;
  }
  if (end <= 1) {
    // A wide character at the start of a continued row may have left a spacer at the end of the
    // row above, which loses its purpose once that character is changed.
    if (row.wrapContinuation() && cells[0].wide() == Wide::Wide) {
      const EdgeCell above = cursorCellEndOfPrevRow();
      if (above.cell && above.cell->wide() == Wide::SpacerHead) {
        clearCells(*above.page, *above.row, static_cast<uint16_t>(cols - 1), 1);
        above.row->setDirty(true);
      }
    }
    if (end == 0) return;
  }
  // Two cells always fit here, because end is below the column count.
  if (cells[end - 1].wide() == Wide::Wide) clearCells(page, row, static_cast<uint16_t>(end - 1), 2);
}

bool Screen::cursorConsistent() const {
  const Pin& pin = cursor_.page_pin->pin();
  const Page& page = pin.node->page;
  // The bounds come first, since the lookups below index with these values.
  if (pin.y >= page.size.rows || pin.x >= page.size.cols) return false;
  if (cursor_.page_row != &page.getRow(pin.y)) return false;
  if (cursor_.page_cell != &page.getCells(page.getRow(pin.y))[pin.x]) return false;
  if (cursor_.x != pin.x) return false;
  const std::optional<Point> point = pages_.pointFromPin(PointTag::Active, pin);
  if (!point || point->y != cursor_.y) return false;
  if (cursor_.style_id != 0 && cursor_.style.isDefault()) return false;
  if (cursor_.style_id != 0 && page.styles.refCount(page.memory, cursor_.style_id) == 0) return false;
  if ((cursor_.hyperlink_id == 0) != (cursor_.hyperlink == nullptr)) return false;
  if (cursor_.hyperlink_id != 0 && page.hyperlink_set.refCount(page.memory, cursor_.hyperlink_id) == 0) return false;
  return true;
}

// An assert, so builds with NDEBUG skip the whole check; nothing may depend on it running.
void Screen::checkCursor() const { assert(cursorConsistent()); }

}  // namespace tvt
