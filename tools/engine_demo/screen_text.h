// A terminal's whole screen store (scrollback and active area) as plain
// text, through the engine's formatter.
#pragma once

#include <string>

#include "tvt/tvt.h"
#include "vt_result.h"

namespace engine_demo {

vt::VtResult<std::string> screen_text(TvtTerminal* terminal);

}  // namespace engine_demo
