/*
 * Reads the cells of one snapshot row through an engine cursor and converts the C values into the
 * binding's own types. The order of calls matters: update binds the cursor to the iterator's
 * current row, next steps onto a cell, and the getters then describe that cell. Each getter passes
 * a local variable for the engine to fill and turns the result code into a value or an error.
 * Styles get a further check, since their tags and underline numbers arrive as plain C values.
 */
#include "vt_row_cells.h"

namespace vt {

namespace {

VtResult<StyleColor> style_color_of(const TvtStyleColor& color) {
  switch (color.tag) {
    case TVT_STYLE_COLOR_NONE: return StyleColor{};
    case TVT_STYLE_COLOR_PALETTE: return StyleColor{StyleColor::Tag::Palette, color.value.palette, {}};
    case TVT_STYLE_COLOR_RGB: return StyleColor{StyleColor::Tag::Rgb, 0, rgb_of(color.value.rgb)};
  }
  // Reached for a tag outside the three cases, which a value coming from C can hold despite its
  // enum type.
  return VtError::invalid_value();
}

// Colour tags above 2 and underlines above 5 are not styles this binding
// knows.
VtResult<Style> style_of(const TvtStyle& c) {
  const VtResult<StyleColor> fg = style_color_of(c.fg_color);
  const VtResult<StyleColor> bg = style_color_of(c.bg_color);
  const VtResult<StyleColor> underline_color = style_color_of(c.underline_color);
  // The range test has to come before the narrowing cast below: an underline of 256 would become 0
  // there and pass for no underline.
  if (!fg.ok() || !bg.ok() || !underline_color.ok() || c.underline < 0 || c.underline > 5) {
    return VtError::invalid_value();
  }
  Style style;
  style.fg = fg.value();
  style.bg = bg.value();
  style.underline_color = underline_color.value();
  style.bold = c.bold;
  style.italic = c.italic;
  style.faint = c.faint;
  style.blink = c.blink;
  style.inverse = c.inverse;
  style.invisible = c.invisible;
  style.strikethrough = c.strikethrough;
  style.overline = c.overline;
  style.underline = static_cast<std::uint8_t>(c.underline);
  return style;
}

}  // namespace

VtResult<VtRowCells> VtRowCells::create() {
  TvtRenderStateRowCells* cells = nullptr;
  if (const TvtResult code = tvt_render_state_row_cells_new(nullptr, &cells); code != TVT_SUCCESS) {
    return error_from(code);
  }
  return VtRowCells(cells);
}

VtResult<void> VtRowCells::update(const VtRowIterator& rows) {
  // The call takes a handle's address, which the owning pointer does not expose, so a local copy
  // is passed and cells_ keeps ownership.
  TvtRenderStateRowCells* cells = cells_.get();
  return check(tvt_render_state_row_get(rows.handle(), TVT_RENDER_STATE_ROW_DATA_CELLS, &cells));
}

bool VtRowCells::next() { return tvt_render_state_row_cells_next(cells_.get()); }

VtResult<std::uint64_t> VtRowCells::raw_cell() const {
  std::uint64_t raw = 0;
  const TvtResult code = tvt_render_state_row_cells_get(cells_.get(), TVT_RENDER_STATE_ROW_CELLS_DATA_RAW, &raw);
  return value_if(code, raw);
}

VtResult<Style> VtRowCells::style() const {
  TvtStyle style{};
  // Set before the call, because the getter receives outputs of differing types through one
  // parameter and the struct states its own size.
  style.size = sizeof(style);
  const TvtResult code = tvt_render_state_row_cells_get(cells_.get(), TVT_RENDER_STATE_ROW_CELLS_DATA_STYLE, &style);
  if (code != TVT_SUCCESS) return error_from(code);
  return style_of(style);
}

// A successful result may still be empty: only out of memory and out of space become errors, while
// other failure codes give an empty optional. Callers must test both layers.
VtResult<std::optional<Rgb>> VtRowCells::color(TvtRenderStateRowCellsData key) const {
  TvtColorRgb color{};
  const TvtResult code = tvt_render_state_row_cells_get(cells_.get(), key, &color);
  const VtResult<std::optional<TvtColorRgb>> got = optional_if(code, color);
  if (!got.ok()) return got.error();
  if (!got.value()) return std::optional<Rgb>();
  return std::optional<Rgb>(rgb_of(*got.value()));
}

VtResult<std::optional<Rgb>> VtRowCells::bg_color() const { return color(TVT_RENDER_STATE_ROW_CELLS_DATA_BG_COLOR); }

VtResult<std::optional<Rgb>> VtRowCells::fg_color() const { return color(TVT_RENDER_STATE_ROW_CELLS_DATA_FG_COLOR); }

VtResult<std::uint32_t> VtRowCells::graphemes_len() const {
  std::uint32_t len = 0;
  const TvtResult code =
      tvt_render_state_row_cells_get(cells_.get(), TVT_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_LEN, &len);
  return value_if(code, len);
}

// The engine writes as many code points as the cell has, so the length is
// checked against the caller's span first.
VtResult<std::size_t> VtRowCells::graphemes(std::span<std::uint32_t> out) const {
  const VtResult<std::uint32_t> len = graphemes_len();
  if (!len.ok()) return len.error();
  // With 3 code points and a span of 2, this returns out_of_space(3) and out stays untouched.
  if (len.value() > out.size()) return VtError::out_of_space(len.value());
  const TvtResult code =
      tvt_render_state_row_cells_get(cells_.get(), TVT_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_BUF, out.data());
  // The buffer query gives no count, so the length read beforehand is returned.
  return value_if(code, static_cast<std::size_t>(len.value()));
}

}  // namespace vt
