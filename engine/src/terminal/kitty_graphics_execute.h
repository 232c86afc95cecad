// Carrying out one parsed graphics command on a terminal's active screen.
#pragma once

#include <optional>

#include "kitty/clock.h"
#include "kitty/command.h"
#include "kitty/response.h"

namespace tvt {
class Terminal;
}

namespace tvt::kitty {

// Runs the command's action and gives the response the program is to get,
// or nothing when none is due (quiet level, no ids, images disabled). Error
// answers are logged either way. The payload stays the caller's.
std::optional<Response> execute(Terminal& terminal, const Command& command, const Clock& clock);

}  // namespace tvt::kitty
