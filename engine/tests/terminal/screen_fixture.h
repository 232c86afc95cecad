// Helpers for screen tests: the screen's checks as text, and printing a cell
// with the cursor's style the way the print operation does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "page/page_list_fixture.h"
#include "page/page_node.h"
#include "terminal/screen.h"

namespace tvt::testing {

// "ok", or what is wrong with the page list or the cursor. The page checker
// counts references from cells only, so the cursor's own references to its
// style and hyperlink are taken out while it runs.
inline std::string screenCheck(Screen& screen) {
  if (!screen.cursorConsistent()) return "cursor cache";
  const Cursor& cursor = screen.cursor();
  Page& page = cursor.page_pin->pin().node->page;
  if (cursor.style_id != 0) page.styles.release(page.memory, cursor.style_id);
  if (cursor.hyperlink_id != 0) page.hyperlink_set.release(page.memory, cursor.hyperlink_id);
  const std::string list = verifyText(screen.pages());
  if (cursor.style_id != 0) page.styles.use(page.memory, cursor.style_id);
  if (cursor.hyperlink_id != 0) page.hyperlink_set.use(page.memory, cursor.hyperlink_id);
  return list;
}

inline Style fgStyle(uint8_t palette) {
  Style style;
  style.fg_color = StyleColor::index(palette);
  return style;
}

inline Style rgbStyle(uint32_t n) {
  Style style;
  style.bg_color = StyleColor::fromRgb({static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                        static_cast<uint8_t>(n >> 16)});
  return style;
}

// Writes cp into the cursor cell with the cursor's style.
inline void printCell(Screen& screen, uint32_t cp) {
  Cursor& cursor = screen.cursor();
  Page& page = cursor.page_pin->pin().node->page;
  Cell& cell = *cursor.page_cell;
  if (cell.styleId() != 0) page.styles.release(page.memory, cell.styleId());
  cell.setCodepoint(cp);
  cell.setStyleId(cursor.style_id);
  if (cursor.style_id != 0) {
    page.styles.use(page.memory, cursor.style_id);
    cursor.page_row->setStyled(true);
  }
}

inline std::span<const uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace tvt::testing
