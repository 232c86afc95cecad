#pragma once

#include <string>
#include <string_view>

namespace lib {

// `text` inside double quotes with quotes, backslashes and control characters
// escaped, so a diagnostic line shows exactly what was there and stays one line.
std::string debug_quote(std::string_view text);

// `text` with backslashes and control characters escaped as debug_quote
// does, without the quotes: outside text (a peer's address, a server's error)
// set into a diagnostic line's own words stays on that line and cannot pass
// for another one.
std::string escape_controls(std::string_view text);

}  // namespace lib
