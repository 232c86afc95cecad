// The cursor every terminal operation writes through. It caches where it is
// in page memory, and holds its style and hyperlink both as values and as
// ids registered in the page it is in.
#pragma once

#include <cstdint>

#include "page/cell.h"
#include "page/row.h"
#include "page/style.h"
#include "page/tracked_pin.h"
#include "terminal/cursor_hyperlink.h"

namespace tvt {

enum class CursorShape : uint8_t { Bar = 0, Block = 1, Underline = 2 };

struct Cursor {
  uint16_t x = 0;
  uint16_t y = 0;
  CursorShape shape = CursorShape::Block;
  bool pending_wrap = false;
  bool protected_ = false;
  Style style;
  uint16_t style_id = 0;  // 0 exactly when style is the default
  CursorHyperlink* hyperlink = nullptr;
  uint16_t hyperlink_id = 0;
  uint32_t next_implicit_id = 0;
  SemanticContent semantic_content = SemanticContent::Output;
  bool semantic_clear = false;
  TrackedPin* page_pin = nullptr;
  Row* page_row = nullptr;
  Cell* page_cell = nullptr;
};

}  // namespace tvt
