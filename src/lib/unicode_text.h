#pragma once

#include <string>
#include <string_view>

namespace lib {

bool is_valid_utf8(std::string_view bytes);

// `bytes` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// `text` without Unicode white space at either end.
std::string_view trim_whitespace(std::string_view text);

}  // namespace lib
