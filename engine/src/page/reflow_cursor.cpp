#include "page/reflow_cursor.h"

#include <algorithm>

#include "page/hyperlink.h"
#include "sys/log.h"

namespace tvt {

namespace {

constexpr std::string_view kScope = "page_list";
constexpr uint32_t kReplacementCharacter = 0xFFFD;
// Every enlargement doubles a budget, so a page reaches its largest layout
// well within this many; the bound only guards against a set that keeps
// asking to be compacted.
constexpr int kMaxEnlargements = 24;

// How much of an old row is copied: up to its last cell with content
// (background-only cells, code points and wide parts count; style, hyperlink
// and protection alone do not), and where the background-only cells that
// end it begin. Those are the fill an erase or a scroll left to the row's
// end: they colour the rest of the row the line ends on and never open a row
// of their own.
struct RowExtent {
  uint16_t length = 0;
  uint16_t fill_from = 0;
};

RowExtent contentExtent(const Page& page, const Row& row) {
  if (row.wrap()) return {page.size.cols, page.size.cols};
  const std::span<const Cell> cells = page.getCells(row);
  RowExtent extent;
  for (size_t x = cells.size(); x > 0; --x) {
    const Cell& cell = cells[x - 1];
    if (!cell.hasContent()) continue;
    if (extent.length == 0) extent.length = static_cast<uint16_t>(x);
    const ContentTag tag = cell.contentTag();
    if (tag != ContentTag::BgColorPalette && tag != ContentTag::BgColorRgb) {
      extent.fill_from = static_cast<uint16_t>(x);
      return extent;
    }
  }
  if (extent.length == 0) {
    extent.length = row.semanticPrompt() != SemanticPrompt::None ? 1 : 0;
    extent.fill_from = extent.length;
  }
  return extent;
}

// The capacity for pages this source page's rows open at the new width.
Capacity reflowCapacity(const Page& source, uint16_t cols) {
  if (const Expected<Capacity, PageError> adjusted = source.capacity.adjust(cols)) return *adjusted;
  Capacity own = source.capacity;
  own.cols = cols;
  own.rows = std::min(source.size.rows, kStandardCapacity.rows);
  return own;
}

// A row too rich for an empty page: cell by cell, and a cell whose side
// data does not fit keeps only its text.
void copyRowKeepingText(Page& page, const Page& source, const Row& src_row) {
  Row& row = page.getRow(0);
  const std::span<const Cell> cells = source.getCells(src_row);
  for (uint16_t x = 0; x < cells.size(); ++x) {
    if (page.cloneRowFrom(source, row, src_row, x, static_cast<uint16_t>(x + 1))) continue;
    page.clearCells(row, x, static_cast<uint16_t>(x + 1));
    Cell plain = cells[x];
    if (plain.hasGrapheme()) plain.setContentTag(ContentTag::Codepoint);
    plain.setHyperlink(false);
    plain.setStyleId(0);
    page.getCells(row)[x] = plain;
  }
  row.setWrap(src_row.wrap());
  row.setWrapContinuation(src_row.wrapContinuation());
}

}  // namespace

Expected<void, PageListError> ReflowCursor::reflowRow(PageNode* source, uint16_t y) {
  const Page& old_page = source->page;
  const Row& src_row = old_page.getRow(y);
  const RowExtent extent = contentExtent(old_page, src_row);
  uint16_t length = extent.length;
  uint16_t keep = extent.fill_from;
  // A pin past the content lands on a copied cell, as close to its column
  // as the rest of the destination row allows. A row whose cells start on
  // a fresh destination row (row breaks owed, or the row before filled its
  // last column) starts at column 0: where the line above ended takes no
  // room from it.
  const uint16_t start = new_rows_ > 0 || pending_wrap_ ? 0 : x_;
  const uint16_t room = static_cast<uint16_t>(cols() - 1 - start);
  source->pins.forEach([&](Pin& pin) {
    if (pin.y != y) return;
    if (pin.x >= length) pin.x = std::min(pin.x, room);
    length = std::max<uint16_t>(length, static_cast<uint16_t>(pin.x + 1));
    keep = std::max<uint16_t>(keep, static_cast<uint16_t>(pin.x + 1));
  });
  if (length == 0) {
    // A blank row ends its line even when it continues a wrapped one (only a
    // wrapped row has cells to copy), so the next line never joins it.
    ++new_rows_;
    return {};
  }
  const Capacity capacity = reflowCapacity(old_page, cols());
  for (; new_rows_ > 0; --new_rows_) {
    if (Expected<void, PageListError> made = newRow(capacity); !made) return made;
  }
  // A line's prompt mark is its first row's: a continuation joined into a
  // row does not replace it.
  if (!row_started_) row().setSemanticPrompt(src_row.semanticPrompt());
  for (uint16_t sx = 0; sx < length;) {
    if (pending_wrap_) {
      if (sx >= keep) break;
      row().setWrap(true);
      if (Expected<void, PageListError> made = newRow(capacity); !made) return made;
      row().setSemanticPrompt(src_row.semanticPrompt());
      row().setWrapContinuation(true);
    }
    movePinsAt(source, y, sx);
    const Expected<uint16_t, PageListError> step = placeCell(source, y, sx, capacity);
    if (!step) return fail(step.error());
    sx = static_cast<uint16_t>(sx + *step);
    row_started_ = true;
  }
  if (!src_row.wrap()) ++new_rows_;
  return {};
}

Expected<void, PageListError> ReflowCursor::newRow(const Capacity& capacity) {
  if (y_ + 1 >= page().capacity.rows) {
    const Expected<PageNode*, PageListError> made = list_.makeNode(capacity);
    if (!made) return fail(made.error());
    (*made)->page.size.rows = 1;
    list_.insertAfter(node_, *made);
    node_ = *made;
    y_ = 0;
  } else {
    ++page().size.rows;
    ++y_;
  }
  x_ = 0;
  pending_wrap_ = false;
  row_started_ = false;
  ++total_;
  return {};
}

void ReflowCursor::advance() {
  if (lastColumn()) {
    pending_wrap_ = true;
  } else {
    ++x_;
  }
}

void ReflowCursor::movePinsAt(PageNode* source, uint16_t y, uint16_t x) {
  list_.movePinsOnCell(source, y, x, Pin{node_, y_, x_});
}

// How far the source column moves: 0 to place the same cell again.
Expected<uint16_t, PageListError> ReflowCursor::placeCell(PageNode* source, uint16_t y, uint16_t sx,
                                                         const Capacity& capacity) {
  const Page& old_page = source->page;
  const std::span<const Cell> cells = old_page.getCells(old_page.getRow(y));
  const Cell& src = cells[sx];  // side data is found by the cell's address
  const ContentTag tag = src.contentTag();
  if (tag == ContentTag::BgColorPalette || tag == ContentTag::BgColorRgb) {
    Cell copy = src;
    copy.setStyleId(0);
    copy.setHyperlink(false);
    cell() = copy;
    advance();
    return 1;
  }
  switch (src.wide()) {
    case Wide::SpacerHead:
      // The wide character on the next old row is placed afresh.
      return 1;
    case Wide::Wide:
      if (cols() == 1) {
        cell() = Cell{};
        advance();
        if (sx + 1u < cells.size()) movePinsAt(source, y, static_cast<uint16_t>(sx + 1));
        return 2;
      }
      if (lastColumn()) {
        Cell head;
        head.setWide(Wide::SpacerHead);
        cell() = head;
        pending_wrap_ = true;
        return 0;
      }
      break;
    case Wide::SpacerTail:
      if (cols() == 1) return 1;
      break;
    case Wide::Narrow: break;
  }
  const Expected<Placed, PageListError> placed = copyCell(old_page, src, capacity);
  if (!placed) return fail(placed.error());
  if (*placed == Placed::Again) return 0;
  advance();
  return 1;
}

Expected<ReflowCursor::Placed, PageListError> ReflowCursor::copyCell(const Page& source, const Cell& src,
                                                                     const Capacity& capacity) {
  // A cell placed again after its row moved still holds the first attempt.
  if (cell().hasGrapheme() || cell().hyperlink() || cell().styleId() != 0) {
    page().clearCells(row(), x_, static_cast<uint16_t>(x_ + 1));
  }
  Cell base = src;
  if (base.hasGrapheme()) base.setContentTag(ContentTag::Codepoint);
  base.setHyperlink(false);
  base.setStyleId(0);
  cell() = base;
  if (base.isKittyPlaceholder()) row().setKittyVirtualPlaceholder(true);
  Expected<Transfer, PageListError> done = Transfer::Done;
  if (src.hasGrapheme()) done = copyGrapheme(source, src, capacity);
  if (done && *done == Transfer::Done && src.hyperlink()) done = copyHyperlink(source, src, capacity);
  if (done && *done == Transfer::Done && src.styleId() != 0) done = copyStyle(source, src, capacity);
  if (!done) return fail(done.error());
  if (*done == Transfer::Again) return Placed::Again;
  return Placed::Advance;
}

Expected<ReflowCursor::Transfer, PageListError> ReflowCursor::copyGrapheme(const Page& source, const Cell& src,
                                                                           const Capacity& capacity) {
  const std::optional<std::span<const uint32_t>> cps = source.lookupGrapheme(src);
  if (!cps || cps->empty()) return Transfer::Done;
  for (int attempt = 0;; ++attempt) {
    const Expected<void, CloneError> set = page().setGraphemes(row(), cell(), *cps);
    if (set) return Transfer::Done;
    if (attempt == kMaxEnlargements) {
      log::err(kScope, "setGraphemes failed after capacity increase err=", "error.", errorName(set.error()));
      cell().setCodepoint(kReplacementCharacter);
      return Transfer::Done;
    }
    const Expected<Transfer, PageListError> grown = enlarge(CapacityField::GraphemeBytes, capacity);
    if (!grown || *grown != Transfer::Done) return grown;
  }
}

Expected<ReflowCursor::Transfer, PageListError> ReflowCursor::copyHyperlink(const Page& source, const Cell& src,
                                                                            const Capacity& capacity) {
  const std::optional<uint16_t> src_id = source.lookupHyperlink(src);
  if (!src_id) return Transfer::Done;
  const Hyperlink& link = source.hyperlink_set.get(source.memory, *src_id);
  for (int attempt = 0;; ++attempt) {
    const bool last_try = attempt == kMaxEnlargements;
    Page& dst = page();
    std::optional<CapacityField> field = CapacityField::HyperlinkBytes;
    std::optional<uint16_t> id;
    if (!dst.hyperlink_map.full(dst.memory) || last_try) {
      id = dst.hyperlink_set.lookup(dst.memory, link, dst.hyperlinkContext(&source));
      if (id) {
        dst.hyperlink_set.use(dst.memory, *id);
      } else if (const Expected<Hyperlink, PageError> copy = link.dupe(source, dst); !copy) {
        if (last_try) {
          log::err(kScope, "link dupe failed with capacity check err=", "error.", errorName(copy.error()));
          return Transfer::Done;
        }
        field = CapacityField::StringBytes;
      } else if (const auto added = dst.hyperlink_set.addWithIdContext(dst.memory, *copy, *src_id,
                                                                        dst.hyperlinkContext());
                 !added) {
        copy->freeStrings(dst);
        if (last_try) {
          log::err(kScope, "addWithIdContext failed after capacity increase err=", "error.", errorName(added.error()));
          return Transfer::Done;
        }
        if (added.error() == SetError::NeedsRehash) field.reset();
      } else {
        id = added->value_or(*src_id);
      }
    }
    if (id) {
      if (const Expected<void, PageError> set = dst.setHyperlink(row(), cell(), *id); !set) {
        log::err(kScope, "setHyperlink failed after capacity increase err=", "error.", "HyperlinkMapOutOfMemory");
        dst.hyperlink_set.release(dst.memory, *id);
        cell().setHyperlink(false);
      }
      return Transfer::Done;
    }
    const Expected<Transfer, PageListError> grown = enlarge(field, capacity);
    if (!grown || *grown != Transfer::Done) return grown;
  }
}

Expected<ReflowCursor::Transfer, PageListError> ReflowCursor::copyStyle(const Page& source, const Cell& src,
                                                                        const Capacity& capacity) {
  const Style& style = source.styles.get(source.memory, src.styleId());
  for (int attempt = 0;; ++attempt) {
    Page& dst = page();
    const Expected<std::optional<uint16_t>, SetError> added = dst.styles.addWithId(dst.memory, style, src.styleId());
    if (added) {
      cell().setStyleId(added->value_or(src.styleId()));
      row().setStyled(true);
      return Transfer::Done;
    }
    if (attempt == kMaxEnlargements) {
      log::err(kScope, "addWithId failed after capacity increase err=", "error.", errorName(added.error()));
      return Transfer::Done;
    }
    const std::optional<CapacityField> field =
        added.error() == SetError::OutOfMemory ? std::optional(CapacityField::Styles) : std::nullopt;
    const Expected<Transfer, PageListError> grown = enlarge(field, capacity);
    if (!grown || *grown != Transfer::Done) return grown;
  }
}

// Done: the page was replaced by a larger one, try again. Skip: it cannot
// grow and the row is the page's first, so the cell keeps what it has. Again:
// the row moved to a fresh page, where the whole cell is placed again.
Expected<ReflowCursor::Transfer, PageListError> ReflowCursor::enlarge(std::optional<CapacityField> field,
                                                                      const Capacity& capacity) {
  const Expected<PageNode*, PageListError> grown = list_.increaseCapacity(node_, field);
  if (grown) {
    node_ = *grown;
    return Transfer::Done;
  }
  if (grown.error() != PageListError::OutOfSpace) return fail(PageListError::OutOfMemory);
  if (y_ == 0) {
    log::warn(kScope, "reflowRow OutOfSpace on first row, discarding cell managed memory");
    return Transfer::Skip;
  }
  if (Expected<void, PageListError> moved = moveLastRowToNewPage(capacity); !moved) return fail(moved.error());
  return Transfer::Again;
}

Expected<void, PageListError> ReflowCursor::moveLastRowToNewPage(const Capacity& capacity) {
  // The fresh page holds at least what the row already carries.
  const Capacity exact = page().exactRowCapacity(y_, static_cast<uint16_t>(y_ + 1));
  Capacity roomy = capacity;
  roomy.styles = std::max(roomy.styles, exact.styles);
  roomy.hyperlink_bytes = std::max(roomy.hyperlink_bytes, exact.hyperlink_bytes);
  roomy.grapheme_bytes = std::max(roomy.grapheme_bytes, exact.grapheme_bytes);
  roomy.string_bytes = std::max(roomy.string_bytes, exact.string_bytes);
  const Expected<PageNode*, PageListError> made = list_.makeNode(roomy);
  if (!made) return fail(made.error());
  PageNode* fresh = *made;
  fresh->page.size.rows = 1;
  list_.insertAfter(node_, fresh);
  Page& old_page = page();
  Row& old_row = row();
  const Expected<void, CloneError> cloned =
      fresh->page.cloneRowFrom(old_page, fresh->page.getRow(0), old_row, 0, old_page.size.cols);
  if (!cloned) {
    log::err(kScope, "error cloning single row for moveLastRowToNewPage err=", "error.", errorName(cloned.error()));
    copyRowKeepingText(fresh->page, old_page, old_row);
  }
  list_.movePinsOnRow(node_, y_, fresh, 0);
  old_page.clearCells(old_row, 0, old_page.size.cols);
  old_row.word &= Row::kCellsMask;
  --old_page.size.rows;
  node_ = fresh;
  y_ = 0;
  pending_wrap_ = false;
  return {};
}

}  // namespace tvt
