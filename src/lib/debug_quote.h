#pragma once

#include <string>
#include <string_view>

namespace lib {

// `text` inside double quotes with quotes, backslashes and control characters
// escaped, so a diagnostic line shows exactly what was there and stays one line.
std::string debug_quote(std::string_view text);

}  // namespace lib
