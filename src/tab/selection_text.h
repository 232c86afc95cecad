#pragma once

#include <cstdint>
#include <string>

#include "tab/tab_engine.h"

namespace tab {

// The text between two cell positions in screen coordinates (rows counted
// from the oldest scrollback row), read cell by cell: soft-wrapped rows join
// into one line, hard line ends lose their trailing blanks and become line
// feeds. The end row is held to the screen's last row. Never fails:
// unreadable cells read as spaces.
std::string selection_text(TabEngine& engine, std::uint16_t start_col, std::uint32_t start_row, std::uint16_t end_col,
                           std::uint32_t end_row, std::uint16_t cols);

}  // namespace tab
