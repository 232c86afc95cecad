#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "tvt/tvt.h"
#include "vt_render_state.h"
#include "vt_result.h"
#include "vt_row_iterator.h"

namespace vt {

struct StyleColor {
  enum class Tag { None = 0, Palette = 1, Rgb = 2 };
  Tag tag = Tag::None;
  std::uint8_t palette = 0;  // Palette only
  Rgb rgb;                   // Rgb only
  friend bool operator==(const StyleColor&, const StyleColor&) = default;
};

// A cell's style (TvtStyle).
struct Style {
  StyleColor fg;
  StyleColor bg;
  StyleColor underline_color;
  bool bold = false;
  bool italic = false;
  bool faint = false;
  bool blink = false;
  bool inverse = false;
  bool invisible = false;
  bool strikethrough = false;
  bool overline = false;
  std::uint8_t underline = 0;  // 0 none, 1 to 5 the underline kinds
  friend bool operator==(const Style&, const Style&) = default;
};

// Walks one snapshot row's cells (tvt_render_state_row_cells_*). Point it at
// the iterator's current row again for every row.
class VtRowCells {
 public:
  static VtResult<VtRowCells> create();

  // Before the first cell of the iterator's current row.
  VtResult<void> update(const VtRowIterator& rows);
  bool next();
  // Of the current cell.
  VtResult<std::uint64_t> raw_cell() const;
  VtResult<Style> style() const;
  // Nothing when the cell has no such colour.
  VtResult<std::optional<Rgb>> bg_color() const;
  VtResult<std::optional<Rgb>> fg_color() const;
  // 0 without text, else the base code point and the extra ones.
  VtResult<std::uint32_t> graphemes_len() const;
  // Writes the code points, base first, and gives their count; OutOfSpace
  // with the count when `out` is too short.
  VtResult<std::size_t> graphemes(std::span<std::uint32_t> out) const;

  const TvtRenderStateRowCells* handle() const { return cells_.get(); }

 private:
  struct Free {
    void operator()(TvtRenderStateRowCells* cells) const noexcept { tvt_render_state_row_cells_free(cells); }
  };
  explicit VtRowCells(TvtRenderStateRowCells* cells) : cells_(cells) {}
  VtResult<std::optional<Rgb>> color(TvtRenderStateRowCellsData key) const;

  std::unique_ptr<TvtRenderStateRowCells, Free> cells_;
};

}  // namespace vt
