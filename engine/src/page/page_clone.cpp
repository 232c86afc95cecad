// Copying rows between pages (or within one): cell words are copied as they
// are, their side data is re-created in the destination page.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "page/page.h"

namespace tvt {

namespace {

constexpr uint64_t kRowFlagsMask = ~Row::kCellsMask;
// Flags a partly overwritten row keeps as its own; the managed ones must stay because cells
// outside the copied run may still hold side data.
constexpr uint64_t kOwnPartialFlags = uint64_t{1} << Row::kWrapBit | uint64_t{1} << Row::kWrapContinuationBit |
                                      Row::kManagedMask | uint64_t{1} << Row::kKittyPlaceholderBit;

// Row flags of a destination row after copying count of its cols columns.
void mergeRowFlags(Row& dst, const Row& src, bool whole_row) {
  if (whole_row) {
    // The cell offset stays the destination's own, otherwise the row would point at the source's
    // cells.
    dst.word = (dst.word & Row::kCellsMask) | (src.word & kRowFlagsMask);
    return;
  }
  // Both values are read before the mask below, which does not keep the dirty bit.
  const bool dirty = dst.dirty() || src.dirty();
  const bool placeholder = dst.kittyVirtualPlaceholder() || src.kittyVirtualPlaceholder();
  dst.word &= Row::kCellsMask | kOwnPartialFlags;
  dst.setSemanticPrompt(src.semanticPrompt());
  dst.setKittyVirtualPlaceholder(placeholder);
  dst.setDirty(dirty);
}

// Cell word without side data: no style, no hyperlink, plain code point.
Cell plainCopy(Cell cell) {
  // These fields refer to the source's side data. Without them, a copy that fails midway leaves a
  // cell that claims nothing it does not hold.
  cell.setStyleId(0);
  cell.setHyperlink(false);
  if (cell.hasGrapheme()) cell.setContentTag(ContentTag::Codepoint);
  return cell;
}

// Multiplies by 16/13, rounding up: the smallest count whose 13/16 still covers value. For 5 it
// gives 92 / 13 = 7, and 13/16 of 7 is about 5.7.
uint64_t ceilDiv13(uint64_t value) { return (value * 16 + 12) / 13; }

// Saturates instead of wrapping: 70000 becomes 65535, where a bare cast would give 4464.
uint16_t clamp16(uint64_t value) { return static_cast<uint16_t>(std::min<uint64_t>(value, 0xFFFF)); }

// A bit per possible 16-bit id.
class IdSet {
 public:
  // True only the first time an id is seen, which lets callers count distinct ids. Id 130 is bit 2
  // of word 2.
  bool insert(uint16_t id) {
    uint64_t& word = bits_[id / 64];
    const uint64_t bit = uint64_t{1} << (id % 64);
    const bool fresh = (word & bit) == 0;
    word |= bit;
    return fresh;
  }

 private:
  // 1024 words, or 8 KiB, held inline, so each set on the stack costs that much.
  uint64_t bits_[65536 / 64] = {};
};

}  // namespace

// Gives the id in this page of a link from source, with one reference taken for the caller, who
// must pass it to a cell or release it.
Expected<uint16_t, CloneError> Page::internHyperlink(const Page& source, uint16_t src_id) {
  const Hyperlink& link = source.hyperlink_set.get(source.memory, src_id);
  // Looked up first, with strings read from source, so a link already present here uses no more
  // string storage.
  if (const std::optional<uint16_t> found = hyperlink_set.lookup(memory, link, hyperlinkContext(&source))) {
    hyperlink_set.use(memory, *found);
    return *found;
  }
  const Expected<Hyperlink, PageError> copy = link.dupe(source, *this);
  if (!copy) return fail(CloneError::StringAllocOutOfMemory);
  // The copy's strings are in this page, hence the default context. The set is asked for the
  // source's id and gives back a value only when it chose another.
  const Expected<std::optional<uint16_t>, SetError> added =
      hyperlink_set.addWithIdContext(memory, *copy, src_id, hyperlinkContext());
  if (!added) {
    // The set did not take the link, so its copied strings would otherwise stay allocated with no
    // owner.
    copy->freeStrings(*this);
    return fail(added.error() == SetError::OutOfMemory ? CloneError::HyperlinkSetOutOfMemory
                                                       : CloneError::HyperlinkSetNeedsRehash);
  }
  return added->value_or(src_id);
}

Expected<void, CloneError> Page::cloneHyperlink(const Page& source, uint16_t src_id, Cell& dst, Row& dst_row) {
  uint16_t id = src_id;
  if (&source == this) {
    // Within one page the id is already valid, and the new cell only needs its own reference.
    hyperlink_set.use(memory, id);
  } else {
    // Checked before interning, so a full map does not cost string storage or a set item first.
    if (hyperlink_map.full(memory)) return fail(CloneError::HyperlinkMapOutOfMemory);
    const Expected<uint16_t, CloneError> interned = internHyperlink(source, src_id);
    if (!interned) return fail(interned.error());
    id = *interned;
  }
  if (!setHyperlink(dst_row, dst, id)) {
    // The reference taken above passes to the cell only on success, so it is given back here.
    hyperlink_set.release(memory, id);
    return fail(CloneError::HyperlinkMapOutOfMemory);
  }
  return {};
}

Expected<void, CloneError> Page::cloneCell(const Page& source, const Cell& src, Cell& dst, Row& dst_row) {
  // Starts from a bare word; each kind of side data is added only once this page holds it. On
  // failure the cell keeps what was attached so far, and a later clear releases it.
  dst = plainCopy(src);
  if (src.isKittyPlaceholder()) dst_row.setKittyVirtualPlaceholder(true);
  if (src.hasGrapheme()) {
    if (const auto cps = source.lookupGrapheme(src)) {
      if (Expected<void, CloneError> set = setGraphemes(dst_row, dst, *cps); !set) return set;
    }
  }
  if (src.hyperlink()) {
    if (const std::optional<uint16_t> id = source.lookupHyperlink(src)) {
      if (Expected<void, CloneError> linked = cloneHyperlink(source, *id, dst, dst_row); !linked) return linked;
    }
  }
  if (const uint16_t style = src.styleId(); style != 0) {
    dst_row.setStyled(true);
    uint16_t id = style;
    if (&source == this) {
      styles.use(memory, style);
    } else {
      // Asks for the same id as in the source; an empty result means it was granted.
      const Expected<std::optional<uint16_t>, SetError> added =
          styles.addWithId(memory, source.styles.get(source.memory, style), style);
      if (!added) {
        return fail(added.error() == SetError::OutOfMemory ? CloneError::StyleSetOutOfMemory
                                                           : CloneError::StyleSetNeedsRehash);
      }
      id = added->value_or(style);
    }
    // Written only once the reference is held. After a failed add the cell stays unstyled, so
    // clearing it releases nothing it never took.
    dst.setStyleId(id);
  }
  return {};
}

Expected<void, CloneError> Page::cloneRowFrom(const Page& source, Row& dst_row, const Row& src_row, uint16_t x0,
                                              uint16_t x1) {
  // With one row as both, clearing the destination would wipe the source before it was read.
  assert(&src_row != &dst_row);
  // Limited to the narrower page: asking for 120 columns from an 80-column page into a 100-column
  // one copies 80, which counts as a partial row.
  x1 = std::min({x1, size.cols, source.size.cols});
  if (x0 >= x1) return {};
  const uint16_t count = static_cast<uint16_t>(x1 - x0);
  // Must come before the flags are merged, because clearing relies on the old flags to find what
  // to release.
  if (dst_row.managedMemory()) clearCells(dst_row, x0, x1);
  // Read before a whole-row merge replaces the flag with the source's.
  const bool had_placeholder = dst_row.kittyVirtualPlaceholder();
  mergeRowFlags(dst_row, src_row, count == size.cols);
  const std::span<const Cell> src = source.getCells(src_row).subspan(x0, count);
  const std::span<Cell> dst = getCells(dst_row).subspan(x0, count);
  if (!src_row.managedMemory()) {
    // No managed flag on the source row means no word refers to side data, so the words are valid
    // in either page.
    std::memcpy(static_cast<void*>(dst.data()), src.data(), src.size_bytes());
  } else {
    for (uint16_t i = 0; i < count; ++i) {
      if (Expected<void, CloneError> cloned = cloneCell(source, src[i], dst[i], dst_row); !cloned) {
        // The cells not reached yet are the old ones.
        if (had_placeholder) dst_row.setKittyVirtualPlaceholder(true);
        return cloned;
      }
    }
  }
  // A spacer head is only meaningful at the end of a row.
  if (source.size.cols < size.cols) {
    // In a 100-column page, the last cell of an 80-column row has twenty columns to its right.
    Cell& edge = getCells(dst_row)[source.size.cols - 1];
    if (edge.wide() == Wide::SpacerHead) edge.setWide(Wide::Narrow);
  }
  return {};
}

// Walks the rows once and totals what their cells use: styles and links by distinct id, graphemes
// and link entries by cell. The totals are then turned into budgets with room for the sets' load.
Capacity Page::exactRowCapacity(uint16_t y0, uint16_t y1) const {
  IdSet styles_seen;
  IdSet links_seen;
  uint64_t distinct_styles = 0;
  uint64_t distinct_links = 0;
  uint64_t link_cells = 0;
  uint64_t grapheme_bytes = 0;
  uint64_t string_bytes = 0;
  for (uint16_t y = y0; y < y1; ++y) {
    for (const Cell& cell : getCells(getRow(y))) {
      if (cell.styleId() != 0 && styles_seen.insert(cell.styleId())) ++distinct_styles;
      if (cell.hasGrapheme()) {
        if (const GraphemeEntry* entry = grapheme_map.get(memory, offsetOf(cell))) {
          // Rounded up for each cell, not on the total, because cells do not share chunks.
          grapheme_bytes += alignUp(entry->count * 4, GraphemeAllocator::kChunkSize);
        }
      }
      if (!cell.hyperlink()) continue;
      const std::optional<uint16_t> id = lookupHyperlink(cell);
      if (!id) continue;
      ++link_cells;
      // Cells with the same link share its strings, so those are counted once, while every linked
      // cell needs its own map entry.
      if (!links_seen.insert(*id)) continue;
      ++distinct_links;
      const Hyperlink& link = hyperlink_set.get(memory, *id);
      string_bytes += alignUp(link.uri.len, StringAllocator::kChunkSize);
      if (link.kind == HyperlinkIdKind::Explicit) {
        string_bytes += alignUp(link.explicit_id.len, StringAllocator::kChunkSize);
      }
    }
  }
  const uint64_t link_items = distinct_links == 0 ? 0 : ceilDiv13(distinct_links + 1);
  // One budget serves both the links and the linked cells, so the larger need wins. Twelve links
  // need 16 slots, but 400 linked cells at 16 to a slot need 25.
  const uint64_t link_slots = link_cells == 0 ? link_items : std::max(ceilDiv(link_cells, 16), link_items);
  Capacity exact;
  exact.cols = size.cols;
  exact.rows = static_cast<uint16_t>(y1 - y0);
  exact.styles = distinct_styles == 0 ? 0 : clamp16(ceilDiv13(distinct_styles + 1));
  exact.hyperlink_bytes = clamp16(HyperlinkSetTraits::kItemSize * link_slots);
  exact.grapheme_bytes = static_cast<uint32_t>(std::min<uint64_t>(grapheme_bytes, 0xFFFFFFFF));
  exact.string_bytes = static_cast<uint32_t>(std::min<uint64_t>(string_bytes, 0xFFFFFFFF));
  return exact;
}

}  // namespace tvt
