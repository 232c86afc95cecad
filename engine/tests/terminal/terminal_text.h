// Helpers for terminal operation tests: the active area and the scrollback
// as text, one character per cell, and filling rows through printing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "terminal/screen_fixture.h"
#include "terminal/terminal.h"

namespace tvt::testing {

// Prints as wide characters.
inline constexpr uint32_t kWideChar = 0x4E2D;

inline Pin pinAt(Terminal& t, PointTag tag, uint16_t x, uint32_t y) {
  const std::optional<Pin> pin = t.screen().pages().pin(Point{tag, x, y});
  EXPECT_TRUE(pin.has_value()) << "no row " << y;
  return pin.value_or(t.screen().pages().getTopLeft(PointTag::Active));
}

inline Cell& cellAt(Terminal& t, uint16_t x, uint16_t y) {
  const Pin pin = pinAt(t, PointTag::Active, x, y);
  return pin.node->page.getCell(pin.y, x);
}

inline Row& rowAt(Terminal& t, uint16_t y) {
  const Pin pin = pinAt(t, PointTag::Active, 0, y);
  return pin.node->page.getRow(pin.y);
}

// ASCII as itself, an empty cell as '.', a wide character as 'W' with its
// tail '_', a spacer head '>', any other code point '*'.
inline char cellChar(const Cell& cell) {
  if (cell.wide() == Wide::SpacerTail) return '_';
  if (cell.wide() == Wide::SpacerHead) return '>';
  if (cell.wide() == Wide::Wide) return 'W';
  const uint32_t cp = cell.hasContent() ? cell.codepoint() : 0;
  if (cp == 0) return '.';
  return cp < 0x7F ? static_cast<char>(cp) : '*';
}

inline std::string rowText(Terminal& t, PointTag tag, uint32_t y) {
  const Pin pin = pinAt(t, tag, 0, y);
  std::string out;
  for (const Cell& cell : pin.node->page.getCells(pin.node->page.getRow(pin.y))) out += cellChar(cell);
  return out;
}

// The active area's rows, separated by '|'.
inline std::string screenText(Terminal& t) {
  std::string out;
  for (uint16_t y = 0; y < t.rows; ++y) {
    if (y > 0) out += '|';
    out += rowText(t, PointTag::Active, y);
  }
  return out;
}

inline uint64_t historyRows(Terminal& t) { return t.screen().pages().totalRows() - t.rows; }

// The scrollback's rows, oldest first, separated by '|'.
inline std::string historyText(Terminal& t) {
  std::string out;
  for (uint64_t y = 0; y < historyRows(t); ++y) {
    if (y > 0) out += '|';
    out += rowText(t, PointTag::History, static_cast<uint32_t>(y));
  }
  return out;
}

inline void printText(Terminal& t, std::string_view text) {
  for (char c : text) ASSERT_TRUE(t.print(static_cast<uint8_t>(c))) << c;
}

// Writes each '|'-separated part of rows at the start of its row, from the
// top, and homes the cursor. 'W' prints a wide character.
inline void fillScreen(Terminal& t, std::string_view rows) {
  uint16_t y = 0;
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(rows.find('|', start), rows.size());
    t.screen().cursorAbsolute(0, y);
    for (char c : rows.substr(start, end - start)) {
      if (c == '.') {
        t.cursorRight(1);
      } else {
        ASSERT_TRUE(t.print(c == 'W' ? kWideChar : static_cast<uint8_t>(c)));
      }
    }
    t.screen().cursor().pending_wrap = false;
    if (end == rows.size()) break;
    start = end + 1;
    ++y;
  }
  t.screen().cursorAbsolute(0, 0);
}

inline void setRegion(Terminal& t, uint16_t top, uint16_t bottom, uint16_t left, uint16_t right) {
  t.scrolling_region = {top, bottom, left, right};
}

}  // namespace tvt::testing
