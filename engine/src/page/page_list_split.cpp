// Splitting one page node in two, for a page whose sets cannot grow any more.
#include "page/page_list.h"
#include "sys/log.h"

namespace tvt {

// split must lie strictly between 0 and the used rows, or one half ends up with no row. The pin
// stay is never moved, even at or below split; its caller places it.
Expected<PageNode*, PageListError> PageList::splitNode(PageNode* node, uint16_t split, const TrackedPin* stay) {
  Page& old_page = node->page;
  const uint16_t rows = old_page.size.rows;
  const uint16_t cols = old_page.size.cols;
  const Expected<PageNode*, PageListError> made = makeNode(old_page.capacity);
  if (!made) return made;
  PageNode* fresh = *made;
  Page& page = fresh->page;
  page.size.rows = static_cast<uint16_t>(rows - split);
  for (uint16_t y = split; y < rows; ++y) {
    const auto cloned = page.cloneRowFrom(old_page, page.getRow(y - split), old_page.getRow(y), 0, cols);
    if (!cloned) {
      log::err("page_list", "error cloning rows for split err=", "error.", errorName(cloned.error()));
      // The old page and the list are still untouched here, so dropping the unlinked node undoes
      // everything.
      destroyNode(fresh);
      return fail(PageListError::OutOfSpace);
    }
  }
  insertAfter(node, fresh);
  node->pins.takeEach(
      [&](Pin& p) {
        // True keeps the pin filed here, false hands it to the second callback. With split 10, row
        // 13 becomes row 3 of the new page.
        if (p.y < split || &p == &stay->pin()) return true;
        p.node = fresh;
        p.y = static_cast<uint16_t>(p.y - split);
        return false;
      },
      [&](TrackedPin* moved) { fresh->pins.push(moved); });
  // Rows beyond the used count have to be blank, which verifyPage checks.
  for (uint16_t y = split; y < rows; ++y) old_page.clearCells(old_page.getRow(y), 0, cols);
  old_page.size.rows = split;
  page.dirty = true;
  old_page.dirty = true;
  return fresh;
}

}  // namespace tvt
