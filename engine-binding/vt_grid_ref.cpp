/*
 * Reads a terminal's cells and rows in two steps. A grid reference asks the engine for a raw
 * 64-bit word, and the free functions then decode fields from that word without needing the
 * terminal. Text of variable length, the graphemes and the link URI, is instead copied straight
 * into a caller's span.
 */
#include "vt_grid_ref.h"

#include <initializer_list>

namespace vt {

namespace {

// The engine writes through an untyped pointer, so T must be exactly the type that the key yields;
// the compiler cannot catch a mismatch.
template <class T, class Key, class Get>
VtResult<T> decoded(std::uint64_t word, Key key, Get get) {
  T value{};
  const TvtResult code = get(word, key, &value);
  return value_if(code, value);
}

// Out of space carries the length the engine asked for.
VtResult<std::size_t> filled(TvtResult code, std::size_t len) {
  if (code == TVT_SUCCESS) return len;
  return error_from(code, len);
}

}  // namespace

VtResult<std::uint64_t> VtGridRef::cell() const {
  std::uint64_t word = 0;
  const TvtResult code = tvt_grid_ref_cell(terminal_, &ref_, &word);
  return value_if(code, word);
}

VtResult<std::uint64_t> VtGridRef::row() const {
  std::uint64_t word = 0;
  const TvtResult code = tvt_grid_ref_row(terminal_, &ref_, &word);
  return value_if(code, word);
}

VtResult<std::size_t> VtGridRef::graphemes(std::span<std::uint32_t> out) const {
  std::size_t len = 0;
  // len is used on failure too: with room for 1 code point and 3 present, the OutOfSpace error
  // carries 3, and the caller can retry with a span of that size.
  const TvtResult code = tvt_grid_ref_graphemes(terminal_, &ref_, out.data(), out.size(), &len);
  return filled(code, len);
}

VtResult<std::size_t> VtGridRef::hyperlink_uri(std::span<std::uint8_t> out) const {
  std::size_t len = 0;
  const TvtResult code = tvt_grid_ref_hyperlink_uri(terminal_, &ref_, out.data(), out.size(), &len);
  return filled(code, len);
}

VtResult<std::uint32_t> cell_codepoint(std::uint64_t cell) {
  return decoded<std::uint32_t>(cell, TVT_CELL_DATA_CODEPOINT, tvt_cell_get);
}

VtResult<VtCellWide> cell_wide(std::uint64_t cell) {
  const VtResult<std::int32_t> wide = decoded<std::int32_t>(cell, TVT_CELL_DATA_WIDE, tvt_cell_get);
  if (!wide.ok()) return wide.error();
  // Checked before the cast: 3 becomes SpacerHead, while 4 would be an enum value with no name and
  // is reported as InvalidValue.
  if (wide.value() < 0 || wide.value() > 3) return VtError::invalid_value();
  return static_cast<VtCellWide>(wide.value());
}

VtResult<bool> cell_has_hyperlink(std::uint64_t cell) {
  return decoded<bool>(cell, TVT_CELL_DATA_HAS_HYPERLINK, tvt_cell_get);
}

VtResult<VtCellFields> cell_fields(std::uint64_t cell) {
  VtCellFields fields;
  // The two enum fields are decoded into plain integers first, so their range can be checked
  // before they become enum values.
  std::int32_t content = 0;
  std::int32_t wide = 0;
  // One plain decode per field: cheaper than the keyed multi-read for a word.
  for (const TvtResult code : {tvt_cell_get(cell, TVT_CELL_DATA_CODEPOINT, &fields.codepoint),
                               tvt_cell_get(cell, TVT_CELL_DATA_CONTENT_TAG, &content),
                               tvt_cell_get(cell, TVT_CELL_DATA_WIDE, &wide),
                               tvt_cell_get(cell, TVT_CELL_DATA_STYLE_ID, &fields.style_id),
                               tvt_cell_get(cell, TVT_CELL_DATA_HAS_HYPERLINK, &fields.has_hyperlink)}) {
    // All five decodes have already run when the loop starts, since they sit in its initializer
    // list; the loop returns the first failure in list order, and the partly filled fields are
    // dropped.
    if (code != TVT_SUCCESS) return error_from(code);
  }
  if (content < 0 || content > 3 || wide < 0 || wide > 3) return VtError::invalid_value();
  fields.content = static_cast<VtCellContent>(content);
  fields.wide = static_cast<VtCellWide>(wide);
  return fields;
}

// Expects a word from VtGridRef::row. Cell and row words share one integer type, so passing a cell
// word would compile.
VtResult<bool> row_is_wrapped(std::uint64_t row) { return decoded<bool>(row, TVT_ROW_DATA_WRAP, tvt_row_get); }

}  // namespace vt
