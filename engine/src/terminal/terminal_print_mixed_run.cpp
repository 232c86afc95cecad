// Printing text that mixes wide characters, combining marks and other
// zero-width characters with short plain stretches (CJK, emoji sequences,
// accented words). Where print would only write fresh cells and attach
// short clusters, the run does that directly and moves the cursor once;
// anything else is left to print, one code point at a time.
#include <array>

#include "terminal/print_run_cells.h"
#include "terminal/terminal.h"
#include "unicode/properties.h"

namespace tvt {

namespace {

constexpr uint32_t kTextPresentation = 0xFE0E;
constexpr uint32_t kEmojiPresentation = 0xFE0F;

// Plain stretches at least this long go to the vector store of the plain run.
constexpr size_t kPlainStretch = 8;

// Extra code points one grapheme chunk holds.
constexpr size_t kChunkCodepoints = 4;

bool isVariationSelector(uint32_t cp) { return cp == kTextPresentation || cp == kEmojiPresentation; }

bool hasText(const Cell& cell) {
  const ContentTag tag = cell.contentTag();
  return (tag == ContentTag::Codepoint || tag == ContentTag::CodepointGrapheme) && cell.codepoint() != 0;
}

bool plainStretchAhead(std::span<const uint32_t> cps) {
  if (cps.size() < kPlainStretch) return false;
  for (size_t i = 0; i < kPlainStretch; ++i) {
    if (!simd::isPlainCodepoint(cps[i])) return false;
  }
  return true;
}

bool isZeroWidth(uint32_t cp) { return cp > 0xFF && unicode::properties(cp).width() == 0; }

// The cells the run writes into and what it changed there.
class MixedRun {
 public:
  MixedRun(Page& page, Row& row, uint16_t x, const simd::CellRunBits& bits)
      : page_(page), row_(row), cells_(page.getCells(row).data()), bits_(bits), x_(x) {}

  uint16_t x() const { return x_; }
  bool changed() const { return changed_; }
  size_t unstyled() const { return unstyled_; }

  // Print leaves nothing but the written word in a cell without side data
  // and with no style or the cursor's.
  bool overwritable(uint16_t x) const {
    const uint64_t word = cells_[x].word;
    const uint64_t style = word & bits_.style_bits;
    return (word & bits_.side_bits) == 0 && (style == 0 || style == bits_.own_style);
  }

  void store(uint32_t cp, Wide wide) {
    Cell cell{bits_.pattern | uint64_t{cp} << bits_.codepoint_shift};
    cell.setWide(wide);
    unstyled_ += (cells_[x_].word & bits_.style_bits) == 0;
    cells_[x_++] = cell;
    changed_ = true;
  }

  // The zero-width characters at the front of cps join the character left
  // of the cursor as print's zero-width step joins them one by one. How
  // many were taken; 0 when print must take the first of them.
  size_t join(std::span<const uint32_t> cps) {
    if (x_ == 0) return 0;
    Cell* prev = &cells_[x_ - 1];
    if (prev->wide() == Wide::SpacerTail && x_ >= 2) prev = &cells_[x_ - 2];
    if (!hasText(*prev) || prev->hasGrapheme()) return 0;
    // A variation selector after a character that cannot take it is dropped.
    const bool takes_selector =
        unicode::properties(prev->codepoint()).breakClass() == unicode::BreakClass::ExtendedPictographic;
    std::array<uint32_t, kChunkCodepoints> kept{};
    size_t kept_count = 0;
    size_t taken = 0;
    while (taken < cps.size() && isZeroWidth(cps[taken])) {
      const uint32_t cp = cps[taken];
      if (!isVariationSelector(cp) || takes_selector) {
        // Longer clusters move between chunks as they grow: print does that.
        if (kept_count == kept.size()) break;
        kept[kept_count++] = cp;
      }
      ++taken;
    }
    if (kept_count == 0) return taken;
    // A full grapheme store makes print grow the page.
    if (!page_.attachGrapheme(row_, *prev, std::span(kept.data(), kept_count))) return 0;
    changed_ = true;
    return taken;
  }

 private:
  Page& page_;
  Row& row_;
  Cell* cells_;
  const simd::CellRunBits& bits_;
  uint16_t x_;
  size_t unstyled_ = 0;  // written cells that had no style
  bool changed_ = false;
};

}  // namespace

size_t Terminal::printMixedRun(std::span<const uint32_t> cps) {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  if (!print_run::open(*this) || modes.get(mode::kGraphemeCluster)) return 0;
  const uint16_t right_limit =
      cursor.x > scrolling_region.right ? cols : static_cast<uint16_t>(scrolling_region.right + 1);
  const bool one_column_region = right_limit - scrolling_region.left <= 1;
  Page& page = cursor.page_pin->pin().node->page;
  Row& row = *cursor.page_row;
  const simd::CellRunBits bits = print_run::runBits(cursor);
  MixedRun run(page, row, cursor.x, bits);
  std::optional<uint32_t> printed;

  // Every character stops one column short of the region's last one, which
  // is left to print and its pending wrap.
  size_t i = 0;
  while (i < cps.size()) {
    const uint32_t cp = cps[i];
    const uint16_t x = run.x();
    if (simd::isPlainCodepoint(cp)) {
      if (plainStretchAhead(cps.subspan(i)) || x + 1u >= right_limit || !run.overwritable(x)) break;
      run.store(cp, Wide::Narrow);
    } else {
      // Controls and the kitty placeholder need print.
      if (cp <= 0xFF || cp == kKittyPlaceholder) break;
      const uint8_t width = unicode::properties(cp).width();
      if (width == 0) {
        const size_t taken = run.join(cps.subspan(i));
        if (taken == 0) break;
        i += taken;
        continue;
      }
      if (width == 1) {
        if (x + 1u >= right_limit || !run.overwritable(x)) break;
        run.store(cp, Wide::Narrow);
      } else {
        if (one_column_region || x + 2u >= right_limit || !run.overwritable(x) || !run.overwritable(x + 1)) break;
        run.store(cp, Wide::Wide);
        run.store(0, Wide::SpacerTail);
      }
    }
    printed = cp;
    ++i;
  }

  if (!run.changed()) return i;
  row.setDirty(true);
  if (cursor.style_id != 0) {
    // The cursor's style gains a reference for every unstyled cell it now covers.
    if (run.unstyled() != 0) page.styles.use(page.memory, cursor.style_id, static_cast<uint16_t>(run.unstyled()));
    row.setStyled(true);
  }
  if (printed) previous_char = printed;
  if (run.x() != cursor.x) s.cursorToColumn(run.x());
  return i;
}

}  // namespace tvt
