// Field decoders of raw cell and row words, by key.
#include "capi/get_multi.h"
#include "capi/put_value.h"
#include "page/cell.h"
#include "page/row.h"
#include "tvt/grid.h"

namespace tvt::capi {

namespace {

// Tells cells that carry only a background colour from those that can carry a code point, so the
// text keys do not read a colour as a character.
bool isBackgroundOnly(const Cell& cell) {
  const ContentTag tag = cell.contentTag();
  return tag == ContentTag::BgColorPalette || tag == ContentTag::BgColorRgb;
}

// Decodes one field from a copy of the cell's word. The type handed to putValue sets the width of
// the write, so changing a cast here changes what callers must allocate.
TvtResult cellGet(Cell cell, TvtCellData key, void* out) {
  switch (key) {
    case TVT_CELL_DATA_CODEPOINT: return putValue(out, isBackgroundOnly(cell) ? uint32_t{0} : cell.codepoint());
    // The enum is widened to int32_t so that the stored size does not depend on the enum's
    // underlying type.
    case TVT_CELL_DATA_CONTENT_TAG: return putValue(out, static_cast<int32_t>(cell.contentTag()));
    case TVT_CELL_DATA_WIDE: return putValue(out, static_cast<int32_t>(cell.wide()));
    // Both tests are needed: a cell with a text tag and code point 0 is blank.
    case TVT_CELL_DATA_HAS_TEXT: return putValue(out, !isBackgroundOnly(cell) && cell.codepoint() != 0);
    // Style id 0 stands for the default style, so no style table is needed to answer this.
    case TVT_CELL_DATA_HAS_STYLING: return putValue(out, cell.styleId() != 0);
    case TVT_CELL_DATA_STYLE_ID: return putValue(out, cell.styleId());
    case TVT_CELL_DATA_HAS_HYPERLINK: return putValue(out, cell.hyperlink());
    case TVT_CELL_DATA_PROTECTED: return putValue(out, cell.isProtected());
    case TVT_CELL_DATA_SEMANTIC_CONTENT: return putValue(out, static_cast<int32_t>(cell.semanticContent()));
    case TVT_CELL_DATA_COLOR_PALETTE: return putValue(out, cell.bgPalette());
    case TVT_CELL_DATA_COLOR_RGB: {
      const Rgb rgb = cell.bgRgb();
      // The engine's Rgb is copied channel by channel into the public record, which keeps the two
      // layouts independent.
      return putValue(out, TvtColorRgb{rgb.r, rgb.g, rgb.b});
    }
    case TVT_CELL_DATA_INVALID: break;
  }
  return TVT_INVALID_VALUE;
}

TvtResult rowGet(Row row, TvtRowData key, void* out) {
  switch (key) {
    case TVT_ROW_DATA_WRAP: return putValue(out, row.wrap());
    case TVT_ROW_DATA_WRAP_CONTINUATION: return putValue(out, row.wrapContinuation());
    case TVT_ROW_DATA_GRAPHEME: return putValue(out, row.grapheme());
    case TVT_ROW_DATA_STYLED: return putValue(out, row.styled());
    case TVT_ROW_DATA_HYPERLINK: return putValue(out, row.hyperlink());
    case TVT_ROW_DATA_SEMANTIC_PROMPT: return putValue(out, static_cast<int32_t>(row.semanticPrompt()));
    case TVT_ROW_DATA_KITTY_VIRTUAL_PLACEHOLDER: return putValue(out, row.kittyVirtualPlaceholder());
    case TVT_ROW_DATA_DIRTY: return putValue(out, row.dirty());
    case TVT_ROW_DATA_INVALID: break;
  }
  // The INVALID key and values outside the enum end here.
  return TVT_INVALID_VALUE;
}

}  // namespace

}  // namespace tvt::capi

// The word is passed by value and no terminal is involved, so a saved word can still be decoded
// after the grid has changed.
extern "C" TVT_API TvtResult tvt_cell_get(uint64_t cell, TvtCellData key, void* out) {
  return tvt::capi::cellGet(tvt::Cell{cell}, key, out);
}

// Values written before a failure stay written: for the keys WIDE, INVALID, STYLE_ID the first is
// stored, out_index becomes 1 and the third is never tried.
extern "C" TVT_API TvtResult tvt_cell_get_multi(uint64_t cell, size_t count, const TvtCellData* keys,
                                                void* const* outs, size_t* out_index) {
  return tvt::capi::getMulti(count, keys, outs, out_index,
                             [&](TvtCellData key, void* out) { return tvt::capi::cellGet(tvt::Cell{cell}, key, out); });
}

extern "C" TVT_API TvtResult tvt_row_get(uint64_t row, TvtRowData key, void* out) {
  return tvt::capi::rowGet(tvt::Row{row}, key, out);
}

extern "C" TVT_API TvtResult tvt_row_get_multi(uint64_t row, size_t count, const TvtRowData* keys, void* const* outs,
                                               size_t* out_index) {
  return tvt::capi::getMulti(count, keys, outs, out_index,
                             [&](TvtRowData key, void* out) { return tvt::capi::rowGet(tvt::Row{row}, key, out); });
}
