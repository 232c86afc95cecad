// Helpers for page list tests: the checker as text, and rows marked with a
// code point so moves can be followed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "page/page_list.h"
#include "page/page_list_verify.h"

namespace tvt::testing {

inline std::string verifyText(const PageList& list) {
  const std::optional<PageListFaultReport> fault = verifyPageList(list);
  if (!fault) return "ok";
  std::string text = std::string(faultName(fault->fault)) + " node=" + std::to_string(fault->node);
  if (fault->page_fault) {
    text += std::string(" page: ") + std::string(faultName(fault->page_fault->fault)) +
            " row=" + std::to_string(fault->page_fault->row) + " col=" + std::to_string(fault->page_fault->col);
  }
  return text;
}

inline Cell& cellAt(const Pin& pin) { return pin.node->page.getCell(pin.y, pin.x); }
inline Row& rowAt(const Pin& pin) { return pin.node->page.getRow(pin.y); }

// Writes a marker code point into column 0 of the row.
inline void markRow(const Pin& pin, uint32_t mark) { pin.node->page.getCell(pin.y, 0).setCodepoint(mark); }
inline uint32_t rowMark(const Pin& pin) { return pin.node->page.getCell(pin.y, 0).codepoint(); }

inline Pin screenPin(const PageList& list, uint32_t y, uint16_t x = 0) {
  const std::optional<Pin> pin = list.pin(Point{PointTag::Screen, x, y});
  EXPECT_TRUE(pin.has_value()) << "no screen row " << y;
  return pin.value_or(Pin{list.first(), 0, 0});
}

inline size_t nodeCount(const PageList& list) {
  size_t n = 0;
  for (const PageNode* node = list.first(); node; node = node->next) ++n;
  return n;
}

// Grows until the list holds total rows (the limit must allow them).
inline void growTo(PageList& list, uint64_t total) {
  while (list.totalRows() < total) ASSERT_TRUE(list.grow().has_value());
}

inline void growBy(PageList& list, uint64_t rows) {
  for (uint64_t i = 0; i < rows; ++i) ASSERT_TRUE(list.grow().has_value());
}

}  // namespace tvt::testing
