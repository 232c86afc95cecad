// The hyperlink map of a page: which cells carry which hyperlink id. Each
// entry holds one reference on its id in the page's hyperlink set.
#include "page/page.h"

namespace tvt {

Expected<void, PageError> Page::setHyperlink(Row& row, Cell& cell, uint16_t id) {
  const uint32_t key = offsetOf(cell);
  HyperlinkMap::Entry entry{hyperlink_map.get(memory, key), true};
  if (!entry.value) {
    if (hyperlink_map.full(memory)) return fail(PageError::OutOfMemory);
    entry = hyperlink_map.getOrPut(memory, key);
  }
  // The entry's old reference goes; the caller supplies the one for id, so a
  // cell set again to the id it has keeps that id's count.
  if (entry.found) releaseHyperlinkRef(*entry.value);
  *entry.value = id;
  cell.setHyperlink(true);
  row.setHyperlink(true);
  return {};
}

void Page::clearHyperlink(Cell& cell) {
  const uint32_t key = offsetOf(cell);
  if (hyperlink_map.count(memory) > 0) {
    if (const uint16_t* id = hyperlink_map.get(memory, key)) {
      releaseHyperlinkRef(*id);
      hyperlink_map.remove(memory, key);
    }
  }
  cell.setHyperlink(false);
}

std::optional<uint16_t> Page::lookupHyperlink(const Cell& cell) const {
  const uint16_t* id = hyperlink_map.get(memory, offsetOf(cell));
  if (!id) return std::nullopt;
  return *id;
}

}  // namespace tvt
