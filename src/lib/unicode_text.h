#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lib {

bool is_valid_utf8(std::string_view bytes);

// The length of the valid UTF-8 sequence that starts at `pos`, or 0 when the
// bytes there are not one.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t pos);

// `bytes` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// `text` without Unicode white space at either end.
std::string_view trim_whitespace(std::string_view text);

}  // namespace lib
