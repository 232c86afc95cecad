#pragma once

#include <string>
#include <string_view>

namespace text {

// Full Unicode case mapping of UTF-8 text (a letter may become several, as
// "ß" becomes "SS"), independent of the process locale. Invalid sequences
// are mapped as U+FFFD.
std::string to_upper_full(std::string_view utf8);
std::string to_lower_full(std::string_view utf8);

}  // namespace text
