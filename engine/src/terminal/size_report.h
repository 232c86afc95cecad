// The window-size replies: the in-band report (mode 2048) and the XTWINOPS
// answers for text area pixels, cell pixels and text area cells.
#pragma once

#include <cstdint>

#include "fmt/buffer_writer.h"
#include "tvt/terminal.h"

namespace tvt::SizeReport {

enum class Style : uint8_t {
  InBand = 0,      // ESC [ 48 ; rows ; cols ; height px ; width px t
  TextPixels = 1,  // ESC [ 4 ; height px ; width px t
  CellPixels = 2,  // ESC [ 6 ; cell height ; cell width t
  TextCells = 3,   // ESC [ 8 ; rows ; cols t
};

// False when the writer ran out of room.
bool encode(Style style, const TvtSizeReportSize& size, fmt::BufferWriter& writer);

}  // namespace tvt::SizeReport
