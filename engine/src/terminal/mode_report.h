// The DECRPM reply to a mode query: ESC [ ? mode ; state $ y, without the
// "?" for an ANSI mode.
#pragma once

#include <cstdint>

#include "fmt/buffer_writer.h"
#include "terminal/modes.h"

namespace tvt::ModeReport {

// False when the writer ran out of room.
bool encode(ModeTag tag, uint8_t state, fmt::BufferWriter& writer);

}  // namespace tvt::ModeReport
