// What DECSC and modes 1048 and 1049 save of the cursor.
#pragma once

#include <cstdint>

#include "page/style.h"
#include "terminal/charset.h"

namespace tvt {

struct SavedCursor {
  uint16_t x = 0;
  uint16_t y = 0;
  Style style;
  bool protected_ = false;
  bool pending_wrap = false;
  bool origin = false;  // mode 6 at save time
  CharsetState charset;
};

}  // namespace tvt
