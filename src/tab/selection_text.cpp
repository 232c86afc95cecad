/*
 * Builds the UTF-8 text of a cell range by walking the engine's screen row by row. The row count
 * is read first to bound the walk, then each cell is looked up through its own grid reference, and
 * the row's wrap state decides whether a line feed follows. Grid references last only until the
 * terminal changes, so nothing may write to the engine during the walk.
 */
#include "tab/selection_text.h"

#include <algorithm>
#include <vector>

#include "lib/unicode_text.h"
#include "tab/utf8_append.h"

namespace tab {

namespace {

constexpr std::size_t GRAPHEME_BUFFER = 32;

GridPoint screen_point(std::uint16_t col, std::uint32_t row) { return {GridPoint::Tag::Screen, col, row}; }

// The screen's row count, scrollback included; 0 when it cannot be read.
std::uint64_t screen_rows(TabEngine& engine) {
  if (const auto bar = engine.scrollbar(); bar.ok()) return bar.value().total;
  return engine.rows().value_or(0);
}

void append_cell(TabEngine& engine, std::uint16_t col, std::uint32_t row, std::string& out) {
  const auto ref = engine.grid_ref(screen_point(col, row));
  if (!ref.ok()) {
    out += ' ';
    return;
  }
  // A spacer belongs to a wide character held in another cell; without this return it would add a
  // stray space to the text.
  if (const auto raw = engine.grid_ref_cell(ref.value()); raw.ok()) {
    const auto fields = engine.cell_fields(raw.value());
    if (fields.ok() && (fields.value().wide == CellWide::SpacerTail || fields.value().wide == CellWide::SpacerHead)) {
      return;
    }
  }
  std::vector<std::uint32_t> cps(GRAPHEME_BUFFER);
  auto got = engine.grid_ref_graphemes(ref.value(), cps);
  // A cluster of 40 code points does not fit the 32 slots: the error carries 40, the buffer grows
  // to that and the second read gets them all.
  if (!got.ok() && got.error().kind == vt::VtError::Kind::OutOfSpace) {
    cps.resize(got.error().required);
    got = engine.grid_ref_graphemes(ref.value(), cps);
  }
  if (!got.ok() || got.value() == 0) {
    out += ' ';
    return;
  }
  for (std::size_t i = 0; i < got.value(); ++i) append_utf8(out, cps[i]);
}

bool soft_wrapped(TabEngine& engine, std::uint32_t row) {
  const auto ref = engine.grid_ref(screen_point(0, row));
  if (!ref.ok()) return false;
  const auto word = engine.grid_ref_row(ref.value());
  return word.ok() && engine.row_is_wrapped(word.value()).value_or(false);
}

}  // namespace

std::string selection_text(TabEngine& engine, std::uint16_t start_col, std::uint32_t start_row, std::uint16_t end_col,
                           std::uint32_t end_row, std::uint16_t cols) {
  if (cols == 0 || end_row < start_row) return {};
  const std::uint64_t rows = screen_rows(engine);
  if (rows == 0 || start_row >= rows) return {};
  // Cannot underflow, as zero rows returned above; with 100 rows an end row of 500 becomes 99.
  end_row = static_cast<std::uint32_t>(std::min<std::uint64_t>(end_row, rows - 1));

  std::string text;
  for (std::uint32_t r = start_row;; ++r) {
    const std::uint16_t first = r == start_row ? start_col : 0;
    const std::uint16_t last = r == end_row ? std::min<std::uint16_t>(end_col, cols - 1) : cols - 1;
    std::string line;
    for (std::uint32_t c = first; c <= last; ++c) append_cell(engine, static_cast<std::uint16_t>(c), r, line);
    // A wrapped row keeps its trailing blanks, since they fall inside the joined line. The last
    // row is trimmed even when it wraps.
    if (r < end_row && soft_wrapped(engine, r)) {
      text += line;
    } else {
      const std::string_view trimmed = lib::trim_whitespace(line);
      // Only the end is trimmed: leading blanks belong to the selection.
      if (!trimmed.empty()) {
        // The length runs from the line's start to the trimmed view's end: two blanks, "ab" and
        // two blanks give 4 bytes.
        text.append(line.data(), static_cast<std::size_t>(trimmed.data() + trimmed.size() - line.data()));
      }
      if (r < end_row) text += '\n';
    }
    if (r == end_row) break;
  }
  return text;
}

}  // namespace tab
