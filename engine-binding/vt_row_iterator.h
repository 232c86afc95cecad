#pragma once

#include <cstdint>
#include <memory>

#include "tvt/tvt.h"
#include "vt_render_state.h"
#include "vt_result.h"

namespace vt {

// Walks a snapshot's rows (tvt_render_state_row_iterator_*). Point it at the
// snapshot again after every update.
class VtRowIterator {
 public:
  static VtResult<VtRowIterator> create();

  // Before the first row of the snapshot.
  VtResult<void> update(const VtRenderState& state);
  bool next();
  // Of the current row.
  VtResult<bool> dirty() const;
  VtResult<void> set_dirty(bool dirty);

  const TvtRenderStateRowIterator* handle() const { return iterator_.get(); }

 private:
  struct Free {
    void operator()(TvtRenderStateRowIterator* iterator) const noexcept { tvt_render_state_row_iterator_free(iterator); }
  };
  explicit VtRowIterator(TvtRenderStateRowIterator* iterator) : iterator_(iterator) {}

  std::unique_ptr<TvtRenderStateRowIterator, Free> iterator_;
};

}  // namespace vt
