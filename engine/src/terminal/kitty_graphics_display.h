// Showing a stored image: a placement anchored at the cursor's cell (or a
// virtual one), and the cursor moved past it.
#pragma once

#include "kitty/command.h"
#include "kitty/response.h"

namespace tvt {
class Terminal;
}

namespace tvt::kitty {

// Places the image the display record names on the terminal's active
// screen. Nothing changes when the answer is an error, except that a failed
// cursor step leaves the cursor where the last good step put it.
Response display(Terminal& terminal, const Display& request);

}  // namespace tvt::kitty
