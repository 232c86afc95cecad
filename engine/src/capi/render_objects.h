// The C objects of the render snapshot and its two views, shared by the
// snapshot's entry points and the views'.
#pragma once

#include <cstring>

#include "render/render_state.h"
#include "render/row_views.h"
#include "sys/allocator.h"
#include "tvt/render.h"

struct TvtRenderState {
  explicit TvtRenderState(const tvt::Allocator& alloc) : state(alloc), allocator(alloc) {}
  tvt::render::RenderState state;
  tvt::Allocator allocator;
};

struct TvtRenderStateRowIterator {
  tvt::render::RowIteratorView view;
  tvt::Allocator allocator;
};

struct TvtRenderStateRowCells {
  tvt::render::RowCellsView view;
  tvt::Allocator allocator;
};

namespace tvt::capi {

// Writes a getter's value through its untyped out-pointer; null is refused.
template <typename T>
TvtResult putValue(void* out, T value) {
  if (!out) return TVT_INVALID_VALUE;
  std::memcpy(out, &value, sizeof(T));
  return TVT_SUCCESS;
}

}  // namespace tvt::capi
