// Transmitting an image: one command or a chunked transfer, completed,
// stored in the active screen's images and, when asked, displayed.
#pragma once

#include <cstdint>

#include "kitty/clock.h"
#include "kitty/command.h"
#include "kitty/response.h"

namespace tvt {
class Terminal;
}

namespace tvt::kitty {

struct TransmitAnswer {
  Response response;
  uint8_t quiet = 0;  // a chunk may take its transfer's quiet level
};

TransmitAnswer transmit(Terminal& terminal, const Command& command, const Clock& clock);

}  // namespace tvt::kitty
