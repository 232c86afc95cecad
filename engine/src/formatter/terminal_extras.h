// The terminal state written around the content: the palette (VT and
// HTML), and in VT the modes that differ from their defaults, the margins,
// the tab stops, the modifyOtherKeys level and the working directory.
#pragma once

#include "formatter/sink.h"
#include "terminal/terminal.h"

namespace tvt::formatter {

// 256 OSC 4 sequences.
Expected<void, FormatError> writeVtPalette(Sink& sink, const Palette& palette);
// A style block defining --vt-palette-N for every entry.
Expected<void, FormatError> writeHtmlPalette(Sink& sink, const Palette& palette);
Expected<void, FormatError> writeModes(Sink& sink, const ModePacked& current, const ModePacked& defaults);
Expected<void, FormatError> writeScrollingRegion(Sink& sink, const Terminal& terminal);
Expected<void, FormatError> writeTabstops(Sink& sink, const Terminal& terminal);
Expected<void, FormatError> writeKeyboard(Sink& sink, const Terminal& terminal);
Expected<void, FormatError> writePwd(Sink& sink, const Terminal& terminal);

}  // namespace tvt::formatter
