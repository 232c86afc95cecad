#pragma once

#include <string>

#include "osc_notify/osc_scanner.h"
#include "tab/tab_engine.h"

namespace tab {

// The answer to an OSC 10/11 query: ESC ] code ;rgb:rrrr/gggg/bbbb and the
// query's own terminator.
std::string osc_color_reply(int code, Rgb color, osc_notify::OscTerminator terminator);

}  // namespace tab
