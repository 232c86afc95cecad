// Replacing a page by one with a larger budget (or the same capacity, which
// drops dead style and hyperlink ids) by cloning every row into it.
#include "page/page_list.h"
#include "sys/log.h"

namespace tvt {

namespace {

void logCapacity(const Capacity& capacity) {
  if (!log::enabled()) return;
  log::Line line(log::Level::Info, "page_list");
  line << "adjusting page capacity=" << ".{ .cols = " << capacity.cols << ", .rows = " << capacity.rows
       << ", .styles = " << capacity.styles << ", .hyperlink_bytes = " << capacity.hyperlink_bytes
       << ", .grapheme_bytes = " << capacity.grapheme_bytes << ", .string_bytes = " << capacity.string_bytes << " }";
}

}  // namespace

Expected<PageNode*, PageListError> PageList::increaseCapacity(PageNode* node, std::optional<CapacityField> field) {
  const Expected<Capacity, PageListError> capacity = increasedCapacity(node->page.capacity, field);
  if (!capacity) return fail(capacity.error());
  logCapacity(*capacity);
  const Expected<PageNode*, PageListError> made = makeNode(*capacity);
  if (!made) return made;
  PageNode* replacement = *made;
  const Page& old_page = node->page;
  Page& page = replacement->page;
  page.size = old_page.size;
  for (uint16_t y = 0; y < old_page.size.rows; ++y) {
    const Expected<void, CloneError> cloned =
        page.cloneRowFrom(old_page, page.getRow(y), old_page.getRow(y), 0, old_page.size.cols);
    if (!cloned) {
      // Budgets only grew, so this means a broken page; keep the old one.
      log::err("page_list", "increaseCapacity clone failed err=", "error.", errorName(cloned.error()));
      destroyNode(replacement);
      return fail(PageListError::OutOfSpace);
    }
  }
  page.dirty = old_page.dirty;
  movePinsTo(node, replacement, false, false);
  insertAfter(node, replacement);
  unlink(node);
  destroyNode(node);
  return replacement;
}

}  // namespace tvt
