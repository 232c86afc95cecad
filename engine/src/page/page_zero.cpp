// Returning a page's memory to the zeroed state without clearing all of it:
// a page is mostly cells, and only the used rows' cells can be non-zero.
#include <cstring>

#include "page/page.h"

namespace tvt {

namespace {

void zeroRange(uint8_t* memory, uint64_t begin, uint64_t end) {
  if (end > begin) std::memset(memory + begin, 0, end - begin);
}

}  // namespace

void Page::zeroWrittenMemory() {
  const PageLayout l = layout(capacity);
  // Rows may have been reordered, so the cells of used rows are found
  // through their row words; adjacent ones are cleared together.
  const uint64_t row_bytes = uint64_t{size.cols} * sizeof(Cell);
  uint64_t run_begin = 0;
  uint64_t run_end = 0;
  for (uint16_t y = 0; y < size.rows; ++y) {
    const uint64_t cells_at = getRow(y).cells().value;
    if (cells_at != run_end) {
      zeroRange(memory, run_begin, run_end);
      run_begin = cells_at;
    }
    run_end = cells_at + row_bytes;
  }
  zeroRange(memory, run_begin, run_end);
  zeroRange(memory, l.rows_start, l.rows_start + l.rows_size);
  zeroRange(memory, l.styles_start, l.end);
}

}  // namespace tvt
