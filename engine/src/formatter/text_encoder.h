// Cell text in the formatter's output: UTF-8 in plain text and VT, character
// references in HTML.
#pragma once

#include <cstdint>

#include "formatter/format.h"
#include "formatter/sink.h"
#include "page/cell.h"
#include "page/page.h"

namespace tvt::formatter {

Expected<void, FormatError> writeCodepoint(Format format, Sink& sink, uint32_t cp);
// The cell's code point and its grapheme cluster; one space for a cell
// without a code point.
Expected<void, FormatError> writeCell(Format format, Sink& sink, const Page& page, const Cell& cell);

}  // namespace tvt::formatter
