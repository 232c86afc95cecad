#pragma once

#include <string_view>

namespace lib {

// Writes one diagnostic line (a line end is added) to standard error in a
// single write, so lines of different threads do not interleave.
void log_line(std::string_view line);

}  // namespace lib
