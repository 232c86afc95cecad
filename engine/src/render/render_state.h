// The render snapshot: what a host draws a terminal from. An update copies
// the size, cursor and colours and the rows that changed since the last one;
// the dirty level tells the host how much to redraw and only ever rises
// until the host lowers it.
#pragma once

#include <cstdint>
#include <optional>

#include "color/rgb.h"
#include "page/expected.h"
#include "page/page_node.h"
#include "render/snapshot_rows.h"
#include "sys/allocator.h"
#include "terminal/palette.h"
#include "terminal/screen_set.h"

namespace tvt {
class Terminal;
}

namespace tvt::render {

enum class Dirty : uint8_t { False = 0, Partial = 1, Full = 2 };

enum class CursorVisualStyle : uint8_t { Bar = 0, Block = 1, Underline = 2, BlockHollow = 3 };

enum class UpdateError : uint8_t { OutOfMemory };

struct CursorSnapshot {
  CursorVisualStyle style = CursorVisualStyle::Block;
  bool visible = true;
  bool blinking = false;
  bool password_input = false;
  bool in_viewport = false;
  uint16_t x = 0;
  uint16_t y = 0;  // index among the snapshot's rows
  bool wide_tail = false;
};

// The viewport's top row. The serial tells a recycled node from the one
// that was there before.
struct ViewportTop {
  const PageNode* node = nullptr;
  uint64_t serial = 0;
  uint16_t y = 0;
  uint16_t x = 0;
  friend bool operator==(const ViewportTop&, const ViewportTop&) = default;
};

class RenderState {
 public:
  explicit RenderState(const Allocator& allocator) : allocator_(allocator) {}
  ~RenderState() { rows_.release(allocator_); }
  RenderState(const RenderState&) = delete;
  RenderState& operator=(const RenderState&) = delete;

  // On failure the snapshot stays readable, the dirty level and the
  // terminal's redraw flags are left as they were, and the next update
  // redraws in full.
  Expected<void, UpdateError> update(Terminal& terminal);

  uint16_t rows() const { return rows_.size(); }
  uint16_t cols() const { return cols_; }
  Dirty dirty() const { return dirty_; }
  void setDirty(Dirty level) { dirty_ = level; }
  const CursorSnapshot& cursor() const { return cursor_; }
  color::Rgb background() const { return background_; }
  color::Rgb foreground() const { return foreground_; }
  const std::optional<color::Rgb>& cursorColor() const { return cursor_color_; }
  const Palette& palette() const { return palette_; }
  const SnapshotRows& snapshotRows() const { return rows_; }

 private:
  bool needsFullRedraw(const Terminal& terminal, const ViewportTop& top) const;
  void copyCursor(const Terminal& terminal);
  void copyColors(const Terminal& terminal);
  // Walks the viewport's rows; true when at least one row was copied.
  Expected<bool, UpdateError> copyRows(Terminal& terminal, const Pin& top, bool full);
  bool copyRow(uint16_t index, const Page& page, Row& row);
  bool copySideData(uint16_t index, const Page& page, const Row& row);
  void findCursor(const Terminal& terminal, const Pin& pin, uint16_t index);

  Allocator allocator_;
  SnapshotRows rows_;
  uint16_t cols_ = 0;
  Dirty dirty_ = Dirty::False;
  ScreenKey active_screen_ = ScreenKey::Primary;
  std::optional<ViewportTop> viewport_top_;
  CursorSnapshot cursor_;
  color::Rgb background_{0x00, 0x00, 0x00};
  color::Rgb foreground_{0xFF, 0xFF, 0xFF};
  std::optional<color::Rgb> cursor_color_;
  Palette palette_ = kBuiltinPalette;
  // Set while an update has not completed, so the next one redraws in full.
  bool incomplete_ = false;
};

}  // namespace tvt::render
