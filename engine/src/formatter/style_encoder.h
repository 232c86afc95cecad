// The byte forms of a style: SGR sequences in VT, inline CSS in HTML, and
// the opening and closing of a style run. Palette colours are written by
// index, never resolved.
#pragma once

#include <cstdint>
#include <string_view>

#include "formatter/format.h"
#include "formatter/sink.h"
#include "page/style.h"

namespace tvt::formatter {

// SGR 0, then each part of the style in a sequence of its own.
Expected<void, FormatError> writeVtStyle(Sink& sink, const Style& style);
// code 38, 48 or 58 with the colour; nothing for no colour.
Expected<void, FormatError> writeSgrColor(Sink& sink, uint16_t code, const StyleColor& color);
Expected<void, FormatError> writeCssColor(Sink& sink, std::string_view property, const StyleColor& color);

// An inline-styled div in HTML, the SGR form otherwise.
Expected<void, FormatError> openStyleRun(Format format, Sink& sink, const Style& style);
// "</div>" in HTML, SGR 0 in VT, nothing in plain text.
Expected<void, FormatError> closeStyleRun(Format format, Sink& sink);

}  // namespace tvt::formatter
