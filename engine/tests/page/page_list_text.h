// Page list content as text for resize tests: rows written from ASCII with
// '|' ending a soft-wrapped row and 'W' standing for a wide character, and
// read back the same way.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "page/page_list.h"
#include "page_list_fixture.h"

namespace tvt::testing {

inline constexpr uint32_t kWideCp = 0x4E2D;

// Writes one row at screen row y. A trailing '|' sets the row's wrap flag
// (and wrap_continuation on the next row); 'W' writes a wide character and
// its spacer tail, '>' a spacer head.
inline void putRow(PageList& list, uint32_t y, std::string_view text) {
  const Pin pin = screenPin(list, y);
  Page& page = pin.node->page;
  Row& row = page.getRow(pin.y);
  const bool wrap = !text.empty() && text.back() == '|';
  if (wrap) text.remove_suffix(1);
  std::span<Cell> cells = page.getCells(row);
  uint16_t x = 0;
  for (char c : text) {
    if (x >= cells.size()) break;
    if (c == 'W') {
      cells[x] = Cell::withCodepoint(kWideCp);
      cells[x].setWide(Wide::Wide);
      if (x + 1u < cells.size()) cells[x + 1].setWide(Wide::SpacerTail);
      x = static_cast<uint16_t>(x + 2);
      continue;
    }
    if (c == '>') {
      cells[x].setWide(Wide::SpacerHead);
    } else if (c != ' ') {
      cells[x] = Cell::withCodepoint(static_cast<uint8_t>(c));
    }
    ++x;
  }
  row.setWrap(wrap);
  if (wrap) {
    const PinWalk next = pin.down(1);
    if (next.complete()) rowAt(next.pin).setWrapContinuation(true);
  }
}

// Writes rows from screen row y on.
inline void putRows(PageList& list, uint32_t y, const std::vector<std::string>& rows) {
  for (const std::string& text : rows) putRow(list, y++, text);
}

inline std::string cellText(const Page& page, const Row& row) {
  std::string text;
  for (const Cell& cell : page.getCells(row)) {
    switch (cell.wide()) {
      case Wide::SpacerTail: continue;
      case Wide::SpacerHead: text += '>'; continue;
      case Wide::Wide: text += 'W'; continue;
      case Wide::Narrow: break;
    }
    const uint32_t cp = cell.contentTag() == ContentTag::Codepoint || cell.hasGrapheme() ? cell.codepoint() : 0;
    text += cp == 0 ? ' ' : cp < 128 ? static_cast<char>(cp) : '?';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Every row of the list, top to bottom, as putRow writes them.
inline std::vector<std::string> allRows(const PageList& list) {
  std::vector<std::string> rows;
  for (const PageNode* node = list.first(); node; node = node->next) {
    for (uint16_t y = 0; y < node->page.size.rows; ++y) {
      const Row& row = node->page.getRow(y);
      rows.push_back(cellText(node->page, row) + (row.wrap() ? "|" : ""));
    }
  }
  return rows;
}

// The active area's rows.
inline std::vector<std::string> activeRows(const PageList& list) {
  const std::vector<std::string> rows = allRows(list);
  return {rows.end() - list.rows(), rows.end()};
}

// The logical lines (rows joined by their wrap flags), spacer heads left
// out, without the blank lines at the end.
inline std::vector<std::string> logicalLines(const PageList& list) {
  std::vector<std::string> lines;
  std::string line;
  for (const PageNode* node = list.first(); node; node = node->next) {
    for (uint16_t y = 0; y < node->page.size.rows; ++y) {
      const Row& row = node->page.getRow(y);
      std::string text;
      for (const Cell& cell : node->page.getCells(row)) {
        if (cell.wide() == Wide::SpacerTail || cell.wide() == Wide::SpacerHead) continue;
        text += cell.wide() == Wide::Wide ? 'W' : cell.codepoint() == 0 ? ' ' : static_cast<char>(cell.codepoint());
      }
      line += text;
      if (row.wrap()) continue;
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace tvt::testing
