/*
 * Walks a page list from first to last and returns the first fault it meets, or nothing when the
 * list is consistent. For each node the links are compared first, then verifyNode checks size,
 * serial, pins and finally the page's own contents through verifyPage. Rows, memory bytes and pins
 * are summed on the way and compared with the list's counters once the walk is done. Nothing is
 * modified.
 */
#include "page/page_list_verify.h"

#include "page/page_list.h"

namespace tvt {

namespace {

std::optional<PageListFaultReport> fault(PageListFault kind, uint64_t node) {
  return PageListFaultReport{kind, node, std::nullopt};
}

// Only the first fault is kept; the callback returns at once for the pins after it.
std::optional<PageListFault> verifyPins(const PageNode& node, uint16_t cols) {
  std::optional<PageListFault> found;
  node.pins.forEach([&](const Pin& pin) {
    if (found) return;
    if (pin.node != &node) found = PageListFault::PinNode;
    else if (pin.y >= node.page.size.rows) found = PageListFault::PinRow;
    else if (pin.x >= cols) found = PageListFault::PinColumn;
  });
  return found;
}

// Compares with every earlier node, so a whole check costs time quadratic in the number of pages.
// The node must be reachable from first, or the loop runs off the end.
bool serialSeenBefore(const PageNode* first, const PageNode* node) {
  for (const PageNode* other = first; other != node; other = other->next) {
    if (other->serial == node->serial) return true;
  }
  return false;
}

std::optional<PageListFaultReport> verifyNode(const PageList& list, const PageNode& node, uint64_t index) {
  const Page& page = node.page;
  if (page.size.rows == 0) return fault(PageListFault::EmptyPage, index);
  if (page.size.cols != list.cols()) return fault(PageListFault::Columns, index);
  // The upper bound is exclusive: pageSerial() itself must not be in use yet.
  if (node.serial < list.pageSerialMin() || node.serial >= list.pageSerial()) {
    return fault(PageListFault::SerialRange, index);
  }
  if (serialSeenBefore(list.first(), &node)) return fault(PageListFault::SerialDuplicate, index);
  if (const std::optional<PageListFault> pins = verifyPins(node, list.cols())) return fault(*pins, index);
  if (const std::optional<PageFaultReport> page_fault = verifyPage(page)) {
    return PageListFaultReport{PageListFault::Page, index, page_fault};
  }
  return std::nullopt;
}

}  // namespace

std::optional<PageListFaultReport> verifyPageList(const PageList& list) {
  if (!list.first() || !list.last()) return fault(PageListFault::Empty, 0);
  // Faults of the list as a whole carry node index 0, which does not point at the first node.
  if (list.first()->prev || list.last()->next) return fault(PageListFault::Links, 0);
  uint64_t rows = 0;
  uint64_t bytes = 0;
  uint64_t pins = 0;
  uint64_t index = 0;
  for (const PageNode* node = list.first(); node; node = node->next, ++index) {
    // Testing the back link before stepping on also makes the walk end: a node reached twice would
    // need two different prev pointers, and the first node has none.
    if (node->next ? node->next->prev != node : node != list.last()) return fault(PageListFault::Links, index);
    if (std::optional<PageListFaultReport> found = verifyNode(list, *node, index)) return found;
    rows += node->page.size.rows;
    bytes += node->page.memory_len;
    pins += node->pins.size();
  }
  if (rows != list.totalRows()) return fault(PageListFault::TotalRows, 0);
  if (rows < list.rows()) return fault(PageListFault::TooFewRows, 0);
  if (bytes != list.pageSize()) return fault(PageListFault::PageSize, 0);
  if (pins != list.trackedPinCount()) return fault(PageListFault::PinCount, 0);
  if (list.viewportPin()->pin().garbage) return fault(PageListFault::ViewportPinGarbage, 0);
  return std::nullopt;
}

std::string_view faultName(PageListFault fault) {
  switch (fault) {
    case PageListFault::Empty: return "Empty";
    case PageListFault::Links: return "Links";
    case PageListFault::TotalRows: return "TotalRows";
    case PageListFault::TooFewRows: return "TooFewRows";
    case PageListFault::EmptyPage: return "EmptyPage";
    case PageListFault::Columns: return "Columns";
    case PageListFault::PageSize: return "PageSize";
    case PageListFault::SerialRange: return "SerialRange";
    case PageListFault::SerialDuplicate: return "SerialDuplicate";
    case PageListFault::PinNode: return "PinNode";
    case PageListFault::PinRow: return "PinRow";
    case PageListFault::PinColumn: return "PinColumn";
    case PageListFault::PinCount: return "PinCount";
    case PageListFault::ViewportPinGarbage: return "ViewportPinGarbage";
    case PageListFault::Page: return "Page";
  }
  // Reached only for a value outside the enum; with no default case, compilers can warn about an
  // enumerator left out of the switch.
  return "";
}

}  // namespace tvt
