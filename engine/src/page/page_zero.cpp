// Returning a page's memory to the zeroed state without clearing all of it:
// a page is mostly cells, and only the used rows' cells can be non-zero,
// most often only at the start of each row.
#include <cstring>

#include "page/page.h"

namespace tvt {

namespace {

void zeroRange(uint8_t* memory, uint64_t begin, uint64_t end) {
  if (end > begin) std::memset(memory + begin, 0, end - begin);
}

// The cells up to the last one that is not blank, skipping blank tails in
// blocks of eight.
size_t writtenPrefix(std::span<const Cell> cells) {
  constexpr size_t kBlock = 8;
  size_t end = cells.size();
  while (end >= kBlock) {
    uint64_t any = 0;
    for (size_t i = end - kBlock; i < end; ++i) any |= cells[i].word;
    if (any != 0) break;
    end -= kBlock;
  }
  while (end > 0 && cells[end - 1].word == 0) --end;
  return end;
}

}  // namespace

void Page::zeroWrittenMemory() {
  const PageLayout l = layout(capacity);
  // Rows may have been reordered, so the cells of used rows are found
  // through their row words.
  for (uint16_t y = 0; y < size.rows; ++y) {
    const std::span<Cell> cells = getCells(getRow(y));
    std::memset(static_cast<void*>(cells.data()), 0, writtenPrefix(cells) * sizeof(Cell));
  }
  zeroRange(memory, l.rows_start, l.rows_start + l.rows_size);
  zeroRange(memory, l.styles_start, l.end);
}

}  // namespace tvt
