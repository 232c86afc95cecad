// C entry points of the snapshot's row iterator and row cells.
#include <cstring>

#include "capi/get_multi.h"
#include "capi/object_life.h"
#include "capi/put_value.h"
#include "capi/render_objects.h"
#include "capi/style_convert.h"

using tvt::capi::putValue;

namespace {

// An empty colour gives TVT_INVALID_VALUE and leaves out unwritten. That is also the result for an
// unknown key, so the caller can't tell the two cases apart by the code.
TvtResult putColor(void* out, const std::optional<tvt::color::Rgb>& color) {
  if (!color) return TVT_INVALID_VALUE;
  return putValue(out, TvtColorRgb{color->r, color->g, color->b});
}

// Here out is read, not filled: it holds the address of a cells handle the caller made earlier
// with tvt_render_state_row_cells_new. Only the view inside that handle is re-aimed at the current
// row, so nothing is allocated and the caller still owns and frees the handle. A null handle
// behind a valid out is refused as well.
TvtResult pointCells(const tvt::render::RowIteratorView& rows, void* out) {
  if (!out) return TVT_INVALID_VALUE;
  TvtRenderStateRowCells* cells = *static_cast<TvtRenderStateRowCells**>(out);
  if (!cells) return TVT_INVALID_VALUE;
  rows.pointCells(cells->view);
  return TVT_SUCCESS;
}

TvtResult rowGet(const tvt::render::RowIteratorView& rows, TvtRenderStateRowData key, void* out) {
  // Checked ahead of the switch because dirty, raw and cells all speak about the current row.
  // Without one, every key fails the same way and no output is written.
  if (!rows.position().hasCurrent()) return TVT_INVALID_VALUE;
  switch (key) {
    case TVT_RENDER_STATE_ROW_DATA_DIRTY: return putValue(out, rows.dirty());
    case TVT_RENDER_STATE_ROW_DATA_RAW: return putValue(out, rows.raw());
    case TVT_RENDER_STATE_ROW_DATA_CELLS: return pointCells(rows, out);
    default: return TVT_INVALID_VALUE;
  }
}

// A cell without text writes nothing, so it needs no buffer.
TvtResult copyGraphemes(const tvt::render::RowCellsView& cells, void* out) {
  if (cells.graphemesLen() == 0) return TVT_SUCCESS;
  if (!out) return TVT_INVALID_VALUE;
  // No capacity is passed in, so the buffer must already be large enough. The caller asks for
  // GRAPHEMES_LEN on the same cell first and allocates that many uint32_t; a length of 3 takes 12
  // bytes.
  cells.copyGraphemes(static_cast<uint32_t*>(out));
  return TVT_SUCCESS;
}

TvtResult cellsGet(const tvt::render::RowCellsView& cells, TvtRenderStateRowCellsData key, void* out) {
  if (!cells.position().hasCurrent()) return TVT_INVALID_VALUE;
  switch (key) {
    case TVT_RENDER_STATE_ROW_CELLS_DATA_RAW: return putValue(out, cells.raw());
    // The whole C record is written, whatever the buffer held before, so out must have room for a
    // full TvtStyle.
    case TVT_RENDER_STATE_ROW_CELLS_DATA_STYLE: return putValue(out, tvt::capi::toCStyle(cells.style()));
    case TVT_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_LEN: return putValue(out, cells.graphemesLen());
    case TVT_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_BUF: return copyGraphemes(cells, out);
    case TVT_RENDER_STATE_ROW_CELLS_DATA_BG_COLOR: return putColor(out, cells.bgColor());
    case TVT_RENDER_STATE_ROW_CELLS_DATA_FG_COLOR: return putColor(out, cells.fgColor());
    default: return TVT_INVALID_VALUE;
  }
}

}  // namespace

extern "C" {

TVT_API TvtResult tvt_render_state_row_iterator_new(const TvtAllocator* allocator,
                                                    TvtRenderStateRowIterator** out) {
  return tvt::capi::createObject(allocator, out);
}

TVT_API void tvt_render_state_row_iterator_free(TvtRenderStateRowIterator* iterator) {
  tvt::capi::destroyObject(iterator);
}

TVT_API bool tvt_render_state_row_iterator_next(TvtRenderStateRowIterator* iterator) {
  // A null iterator counts as finished, so a loop of the form while (next) ends at once instead of
  // failing.
  return iterator && iterator->view.position().next();
}

TVT_API TvtResult tvt_render_state_row_get(const TvtRenderStateRowIterator* iterator, TvtRenderStateRowData key,
                                           void* out) {
  if (!iterator) return TVT_INVALID_VALUE;
  return rowGet(iterator->view, key, out);
}

TVT_API TvtResult tvt_render_state_row_get_multi(const TvtRenderStateRowIterator* iterator, size_t count,
                                                 const TvtRenderStateRowData* keys, void* const* outs,
                                                 size_t* out_index) {
  // Each key goes through the single getter, which repeats the null and current-row checks. That
  // is why this function has no check of its own for iterator.
  return tvt::capi::getMulti(count, keys, outs, out_index, [&](TvtRenderStateRowData key, void* out) {
    return tvt_render_state_row_get(iterator, key, out);
  });
}

TVT_API TvtResult tvt_render_state_row_set(TvtRenderStateRowIterator* iterator, TvtRenderStateRowOption option,
                                           const void* value) {
  // Dirty is the one option that can be written; the raw row and the cells are read-only through
  // this interface.
  if (!iterator || !value || option != TVT_RENDER_STATE_ROW_OPT_DIRTY) return TVT_INVALID_VALUE;
  if (!iterator->view.position().hasCurrent()) return TVT_INVALID_VALUE;
  bool dirty;
  // Copying the bytes puts no alignment demand on the caller's pointer. Exactly sizeof(bool) bytes
  // are read from it.
  std::memcpy(&dirty, value, sizeof(dirty));
  iterator->view.setDirty(dirty);
  return TVT_SUCCESS;
}

TVT_API TvtResult tvt_render_state_row_cells_new(const TvtAllocator* allocator, TvtRenderStateRowCells** out) {
  return tvt::capi::createObject(allocator, out);
}

TVT_API void tvt_render_state_row_cells_free(TvtRenderStateRowCells* cells) { tvt::capi::destroyObject(cells); }

TVT_API bool tvt_render_state_row_cells_next(TvtRenderStateRowCells* cells) {
  return cells && cells->view.position().next();
}

TVT_API TvtResult tvt_render_state_row_cells_select(TvtRenderStateRowCells* cells, uint16_t x) {
  // The null test must come first, since select runs on the view inside the handle. A column that
  // select refuses gives the same result as a null handle.
  if (!cells || !cells->view.position().select(x)) return TVT_INVALID_VALUE;
  return TVT_SUCCESS;
}

TVT_API TvtResult tvt_render_state_row_cells_get(const TvtRenderStateRowCells* cells,
                                                 TvtRenderStateRowCellsData key, void* out) {
  if (!cells) return TVT_INVALID_VALUE;
  return cellsGet(cells->view, key, out);
}

TVT_API TvtResult tvt_render_state_row_cells_get_multi(const TvtRenderStateRowCells* cells, size_t count,
                                                       const TvtRenderStateRowCellsData* keys,
                                                       void* const* outs, size_t* out_index) {
  return tvt::capi::getMulti(count, keys, outs, out_index, [&](TvtRenderStateRowCellsData key, void* out) {
    return tvt_render_state_row_cells_get(cells, key, out);
  });
}

}  // extern "C"
