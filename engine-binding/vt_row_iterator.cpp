/*
 * Steps an engine iterator over the rows of a render state. After update, next has to reach a row
 * before dirty or set_dirty is used; VtRowCells::update reads that same current row through
 * handle.
 */
#include "vt_row_iterator.h"

namespace vt {

VtResult<VtRowIterator> VtRowIterator::create() {
  TvtRenderStateRowIterator* iterator = nullptr;
  if (const TvtResult code = tvt_render_state_row_iterator_new(nullptr, &iterator); code != TVT_SUCCESS) {
    return error_from(code);
  }
  return VtRowIterator(iterator);
}

VtResult<void> VtRowIterator::update(const VtRenderState& state) {
  // A local copy supplies the address the call needs, while iterator_ keeps ownership.
  TvtRenderStateRowIterator* iterator = iterator_.get();
  return check(tvt_render_state_get(state.handle(), TVT_RENDER_STATE_DATA_ROW_ITERATOR, &iterator));
}

bool VtRowIterator::next() { return tvt_render_state_row_iterator_next(iterator_.get()); }

VtResult<bool> VtRowIterator::dirty() const {
  bool dirty = false;
  const TvtResult code = tvt_render_state_row_get(iterator_.get(), TVT_RENDER_STATE_ROW_DATA_DIRTY, &dirty);
  return value_if(code, dirty);
}

VtResult<void> VtRowIterator::set_dirty(bool dirty) {
  return check(tvt_render_state_row_set(iterator_.get(), TVT_RENDER_STATE_ROW_OPT_DIRTY, &dirty));
}

}  // namespace vt
