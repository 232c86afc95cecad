/*
 * Lets a host read the copied rows one cell at a time. The row view lends the current row's arrays
 * to a cell view, which decodes the raw word at its position and consults the slice and style
 * arrays only where that word calls for them. Pointing a view copies no cells, and it puts the
 * position before the first entry, so the host has to move it before reading.
 */
#include "render/row_views.h"

#include <cstring>

namespace tvt::render {

void RowCellsView::pointAt(const SnapshotCells& cells, const GraphemeArena& arena, const Palette* palette) {
  raw_ = cells.raw();
  graphemes_ = cells.graphemes();
  styles_ = cells.styles();
  arena_ = arena.data();
  arena_size_ = arena.size();
  palette_ = palette;
  position_.reset(cells.size());
}

Style RowCellsView::style() const {
  const Cell c = cell();
  // With style id 0 the slot may hold a leftover from an earlier row or the style made for a
  // background-only cell, so the default is returned instead.
  return c.styleId() != 0 ? styles_[position_.index()] : Style{};
}

std::span<const uint32_t> RowCellsView::extraCodepoints() const {
  if (!cell().hasGrapheme()) return {};
  return graphemeView(arena_, arena_size_, graphemes_[position_.index()]);
}

uint32_t RowCellsView::graphemesLen() const {
  const Cell c = cell();
  if (c.contentTag() == ContentTag::BgColorPalette || c.contentTag() == ContentTag::BgColorRgb) return 0;
  if (c.codepoint() == 0) return 0;
  // A base code point with two extra ones gives 3, which is the room copyGraphemes needs in out.
  return 1 + static_cast<uint32_t>(extraCodepoints().size());
}

void RowCellsView::copyGraphemes(uint32_t* out) const {
  if (graphemesLen() == 0) return;
  out[0] = cell().codepoint();
  const std::span<const uint32_t> extra = extraCodepoints();
  if (!extra.empty()) std::memcpy(out + 1, extra.data(), extra.size_bytes());
}

color::Rgb RowCellsView::resolve(const StyleColor& color) const {
  if (color.tag == ColorTag::Palette) return (*palette_)[color.palette];
  return {color.rgb.r, color.rgb.g, color.rgb.b};
}

std::optional<color::Rgb> RowCellsView::bgColor() const {
  const Cell c = cell();
  switch (c.contentTag()) {
    case ContentTag::BgColorRgb: {
      const Rgb rgb = c.bgRgb();
      return color::Rgb{rgb.r, rgb.g, rgb.b};
    }
    case ContentTag::BgColorPalette: return (*palette_)[c.bgPalette()];
    case ContentTag::Codepoint:
    case ContentTag::CodepointGrapheme: break;
  }
  const Style s = style();
  // No value means that the cell sets no background, which differs from an explicit black.
  if (s.bg_color.tag == ColorTag::None) return std::nullopt;
  return resolve(s.bg_color);
}

std::optional<color::Rgb> RowCellsView::fgColor() const {
  const Style s = style();
  if (s.fg_color.tag == ColorTag::None) return std::nullopt;
  return resolve(s.fg_color);
}

void RowIteratorView::pointAt(const RenderState& state) {
  rows_ = &state.snapshotRows();
  palette_ = &state.palette();
  position_.reset(rows_->size());
}

void RowIteratorView::pointCells(RowCellsView& cells) const {
  const uint16_t index = position_.index();
  cells.pointAt(rows_->cells()[index], rows_->arenas()[index], palette_);
}

}  // namespace tvt::render
