// The host's windows onto a snapshot: the row iterator over its rows and the
// row cells over one row's cells. Both borrow the snapshot's memory and are
// valid until its next update or free.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "color/rgb.h"
#include "page/cell.h"
#include "page/style.h"
#include "render/grapheme_arena.h"
#include "render/render_state.h"
#include "render/view_position.h"
#include "terminal/palette.h"

namespace tvt::render {

class RowCellsView {
 public:
  ViewPosition& position() { return position_; }
  const ViewPosition& position() const { return position_; }
  void pointAt(const SnapshotCells& cells, const GraphemeArena& arena, const Palette* palette);

  // Of the current cell; callers check position().hasCurrent() first.
  uint64_t raw() const { return raw_[position_.index()]; }
  // The default style for a cell without a style id.
  Style style() const;
  // 0 without text, else the base code point and the extra ones.
  uint32_t graphemesLen() const;
  // Writes graphemesLen() code points.
  void copyGraphemes(uint32_t* out) const;
  // The cell's own background colour first, then its style's.
  std::optional<color::Rgb> bgColor() const;
  std::optional<color::Rgb> fgColor() const;

 private:
  Cell cell() const { return Cell{raw()}; }
  std::span<const uint32_t> extraCodepoints() const;
  color::Rgb resolve(const StyleColor& color) const;

  const uint64_t* raw_ = nullptr;
  const GraphemeSlice* graphemes_ = nullptr;
  const Style* styles_ = nullptr;
  const uint32_t* arena_ = nullptr;
  uint32_t arena_size_ = 0;
  const Palette* palette_ = nullptr;
  ViewPosition position_;
};

class RowIteratorView {
 public:
  ViewPosition& position() { return position_; }
  const ViewPosition& position() const { return position_; }
  void pointAt(const RenderState& state);

  // Of the current row; callers check position().hasCurrent() first.
  bool dirty() const { return rows_->dirty()[position_.index()]; }
  void setDirty(bool dirty) const { rows_->dirty()[position_.index()] = dirty; }
  uint64_t raw() const { return rows_->raw()[position_.index()]; }
  void pointCells(RowCellsView& cells) const;

 private:
  const SnapshotRows* rows_ = nullptr;
  const Palette* palette_ = nullptr;
  ViewPosition position_;
};

}  // namespace tvt::render
