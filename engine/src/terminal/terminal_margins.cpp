// DECSTBM and DECSLRM: the scrolling region. Pairs that would leave an
// empty region are ignored.
#include <algorithm>

#include "terminal/terminal.h"

namespace tvt {

void Terminal::setTopAndBottomMargin(uint16_t top, uint16_t bottom) {
  const uint16_t b = bottom == 0 ? rows : std::min(bottom, rows);
  const uint16_t t = std::max<uint16_t>(top, 1);
  if (t >= b) return;
  scrolling_region.top = static_cast<uint16_t>(t - 1);
  scrolling_region.bottom = static_cast<uint16_t>(b - 1);
  setCursorPos(1, 1);
}

void Terminal::setLeftAndRightMargin(uint16_t left, uint16_t right) {
  if (!modes.get(mode::kLeftRightMargin)) return;
  const uint16_t l = std::max<uint16_t>(left, 1);
  const uint16_t r = right == 0 || right > cols ? cols : right;
  if (l >= r) return;
  scrolling_region.left = static_cast<uint16_t>(l - 1);
  scrolling_region.right = static_cast<uint16_t>(r - 1);
  setCursorPos(1, 1);
}

}  // namespace tvt
