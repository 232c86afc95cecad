// Integrity check of a page list: its counters, links, serials, tracked pins
// and every page. Tests and fuzzers run it after page list operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "page/page_verify.h"

namespace tvt {

class PageList;

enum class PageListFault : uint8_t {
  Empty,             // no node at all
  Links,             // prev/next links or first/last disagree
  TotalRows,         // total_rows is not the sum of used rows
  TooFewRows,        // fewer rows than the active area
  EmptyPage,         // a page with no used row
  Columns,           // a page whose columns differ from the list's
  PageSize,          // page_size is not the sum of page memory lengths
  SerialRange,       // a serial outside [page_serial_min, page_serial)
  SerialDuplicate,
  PinNode,           // a tracked pin filed under a node it does not point to
  PinRow,            // a tracked pin on a row beyond the page's used rows
  PinColumn,
  PinCount,          // the per-node pin lists do not add up to the tracked count
  ViewportPinGarbage,
  Page,              // verifyPage found a fault; see page_fault
};

struct PageListFaultReport {
  PageListFault fault;
  uint64_t node = 0;  // index of the node from the first
  std::optional<PageFaultReport> page_fault;
};

std::optional<PageListFaultReport> verifyPageList(const PageList& list);

std::string_view faultName(PageListFault fault);

}  // namespace tvt
