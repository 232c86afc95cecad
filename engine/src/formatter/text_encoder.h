// Cell text in the formatter's output: UTF-8 in plain text and VT, character
// references in HTML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "formatter/format.h"
#include "formatter/sink.h"
#include "page/cell.h"
#include "page/page.h"

namespace tvt::formatter {

Expected<void, FormatError> writeCodepoint(Format format, Sink& sink, uint32_t cp);
// The cell's code point and its grapheme cluster; one space for a cell
// without a code point.
Expected<void, FormatError> writeCell(Format format, Sink& sink, const Page& page, const Cell& cell);

// Plain text's common case: a narrow cell holding one printable ASCII
// character (a space only when spaces are text), written as that byte.
// 1 or 0 rather than a bool, so several cells can be tested without branches.
constexpr unsigned plainAsciiBit(const Cell& cell, bool space_is_text) {
  constexpr uint64_t kTagAndWide = uint64_t{0x3} << Cell::kTagShift | uint64_t{0x3} << Cell::kWideShift;
  const uint32_t lowest = space_is_text ? 0x20u : 0x21u;
  return static_cast<unsigned>((cell.word & kTagAndWide) == 0) &
         static_cast<unsigned>(cell.codepoint() - lowest <= 0x7Eu - lowest);
}
constexpr bool isPlainAscii(const Cell& cell, bool space_is_text) { return plainAsciiBit(cell, space_is_text) != 0; }
// Writes the leading cells of cells that pass isPlainAscii; how many.
Expected<size_t, FormatError> writePlainAsciiRun(Sink& sink, std::span<const Cell> cells, bool space_is_text);

}  // namespace tvt::formatter
