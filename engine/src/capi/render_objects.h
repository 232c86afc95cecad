// The C objects of the render snapshot and its two views, shared by the
// snapshot's entry points and the views'.
#pragma once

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
