// Printing text that mixes wide characters, combining marks and other
// zero-width characters with short plain stretches (CJK, emoji sequences,
// accented words). Where print would only write cells and attach short
// clusters, the run does that directly and moves the cursor once; anything
// else is left to print, one code point at a time.
#include <algorithm>
#include <array>

#include "terminal/print_characters.h"
#include "terminal/print_run_cells.h"
#include "terminal/terminal.h"
#include "unicode/properties.h"

namespace tvt {

namespace {

using print_characters::hasText;
using print_characters::isVariationSelector;

// Plain stretches at least this long go to the vector store of the plain run.
constexpr size_t kPlainStretch = 8;

// Extra code points one grapheme chunk holds.
constexpr size_t kChunkCodepoints = 4;

constexpr uint64_t kGraphemeTag = static_cast<uint64_t>(ContentTag::CodepointGrapheme) << Cell::kTagShift;

// Plain characters from the front of cps, counted up to kPlainStretch.
size_t plainStretch(std::span<const uint32_t> cps) {
  const size_t limit = std::min(cps.size(), kPlainStretch);
  size_t n = 0;
  while (n < limit && simd::isPlainCodepoint(cps[n])) ++n;
  return n;
}

// The cell width of a code point print would store, or none for those the
// run leaves to print: controls and the kitty placeholder.
std::optional<uint8_t> storedWidth(uint32_t cp) {
  if (simd::isPlainCodepoint(cp)) return 1;
  if (cp <= 0xFF || cp == kKittyPlaceholder) return std::nullopt;
  return unicode::properties(cp).width();
}

enum class Target : uint8_t {
  Blank,     // nothing print would clear: no side data, no style or the cursor's
  Grapheme,  // the same with a grapheme, which print frees
  Refused,   // a background, a wide part, a hyperlink or another style
};

// The words the run stores and the cells it may store them over. Copied
// into the run so that the stores into cells cannot change them.
struct RunWords {
  simd::CellRunBits bits;

  Target target(uint64_t word) const {
    if (word == 0) return Target::Blank;  // the fresh rows of a scrollback
    const uint64_t style = word & bits.style_bits;
    if (style != 0 && style != bits.own_style) return Target::Refused;
    const uint64_t side = word & bits.side_bits;
    if (side == 0) return Target::Blank;
    return side == kGraphemeTag ? Target::Grapheme : Target::Refused;
  }
  uint64_t cell(uint32_t cp, Wide wide) const {
    return bits.pattern | uint64_t{cp} << bits.codepoint_shift | static_cast<uint64_t>(wide) << Cell::kWideShift;
  }
};

// What the run changed besides the words it stored.
struct RunEffects {
  size_t unstyled = 0;  // written cells that had no style
  bool changed = false;
  bool freed_grapheme = false;  // print recomputes the row's flag after each
};

// Writes word over the cell, which held old.
void store(Page& page, Cell& cell, uint64_t old, Target target, uint64_t word, const RunWords& words,
           RunEffects& effects) {
  if (target == Target::Grapheme) {
    page.clearGrapheme(cell);
    effects.freed_grapheme = true;
  }
  effects.unstyled += (old & words.bits.style_bits) == 0;
  cell.word = word;
  effects.changed = true;
}

// cps starts with a zero-width character: it and the zero-width characters
// after it join the character left of column x, as print's zero-width step
// joins them one by one. How many were taken; 0 when print must take the
// first of them.
size_t join(Page& page, Row& row, Cell* cells, uint16_t x, std::span<const uint32_t> cps, RunEffects& effects) {
  if (x == 0) return 0;
  Cell* prev = &cells[x - 1];
  if (prev->wide() == Wide::SpacerTail && x >= 2) prev = &cells[x - 2];
  if (!hasText(*prev) || prev->hasGrapheme()) return 0;
  std::optional<bool> takes_selector;
  std::array<uint32_t, kChunkCodepoints> kept{};
  size_t kept_count = 0;
  size_t taken = 0;
  do {
    const uint32_t cp = cps[taken];
    if (isVariationSelector(cp)) {
      // Dropped after a character that cannot take it.
      if (!takes_selector) {
        takes_selector = unicode::properties(prev->codepoint()).breakClass() ==
                         unicode::BreakClass::ExtendedPictographic;
      }
      if (!*takes_selector) {
        ++taken;
        continue;
      }
    }
    // Longer clusters move between chunks as they grow: print does that.
    if (kept_count == kept.size()) break;
    kept[kept_count++] = cp;
    ++taken;
  } while (taken < cps.size() && storedWidth(cps[taken]) == 0);
  if (kept_count == 0) return taken;
  // A full grapheme store makes print grow the page.
  if (!page.attachGrapheme(row, *prev, std::span(kept.data(), kept_count))) return 0;
  effects.changed = true;
  return taken;
}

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
  Cell* const cells = page.getCells(row).data();
  const RunWords words{print_run::runBits(cursor)};
  RunEffects effects;
  uint32_t printed = 0;  // the last character stored, when effects say one was
  bool stored_any = false;
  uint16_t x = cursor.x;
  size_t short_plain_until = 0;  // the plain stretch before it is too short for the plain run

  // Every character stops one column short of the region's last one, which
  // is left to print and its pending wrap.
  size_t i = 0;
  while (i < cps.size()) {
    const uint32_t cp = cps[i];
    const std::optional<uint8_t> width = storedWidth(cp);
    if (!width) break;
    if (*width == 0) {
      const size_t taken = join(page, row, cells, x, cps.subspan(i), effects);
      if (taken == 0) break;
      i += taken;
      continue;
    }
    if (*width == 1) {
      if (x + 1u >= right_limit) break;
      const uint64_t old = cells[x].word;
      const Target target = words.target(old);
      if (target == Target::Refused) break;
      if (target == Target::Blank && i >= short_plain_until && simd::isPlainCodepoint(cp)) {
        const size_t stretch = plainStretch(cps.subspan(i));
        if (stretch == kPlainStretch) break;
        short_plain_until = i + stretch;
      }
      store(page, cells[x], old, target, words.cell(cp, Wide::Narrow), words, effects);
      ++x;
    } else {
      if (one_column_region || x + 2u >= right_limit) break;
      const uint64_t old = cells[x].word;
      const uint64_t old_tail = cells[x + 1].word;
      const Target target = words.target(old);
      const Target tail_target = words.target(old_tail);
      if (target == Target::Refused || tail_target == Target::Refused) break;
      store(page, cells[x], old, target, words.cell(cp, Wide::Wide), words, effects);
      store(page, cells[x + 1], old_tail, tail_target, words.cell(0, Wide::SpacerTail), words, effects);
      x = static_cast<uint16_t>(x + 2);
    }
    printed = cp;
    stored_any = true;
    ++i;
  }

  if (!effects.changed) return i;
  row.setDirty(true);
  if (effects.freed_grapheme) row.setGrapheme(page.rowHasGrapheme(row));
  if (cursor.style_id != 0) {
    // The cursor's style gains a reference for every unstyled cell it now covers.
    if (effects.unstyled != 0) page.styles.use(page.memory, cursor.style_id, static_cast<uint16_t>(effects.unstyled));
    row.setStyled(true);
  }
  if (stored_any) previous_char = printed;
  if (x != cursor.x) s.cursorToColumn(x);
  return i;
}

}  // namespace tvt
