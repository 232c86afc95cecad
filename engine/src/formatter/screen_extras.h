// The screen state written after the content in VT: the cursor's pen,
// hyperlink and protection, the kitty keyboard flags, the character sets,
// and the cursor position.
#pragma once

#include <cstdint>

#include "formatter/sink.h"
#include "terminal/screen.h"

namespace tvt::formatter {

// Pen, hyperlink, protection, kitty keyboard and charsets, each under its
// screen_extra flag.
Expected<void, FormatError> writeScreenState(Sink& sink, const Screen& screen, uint8_t flags);
// CUP to the cursor, counted from origin (the replaying terminal's home).
Expected<void, FormatError> writeCursorPosition(Sink& sink, const Screen& screen, uint16_t origin_x,
                                                uint16_t origin_y);

}  // namespace tvt::formatter
