#pragma once

#include <string>
#include <string_view>

namespace lib {

// "%" and two hexadecimal digits become the byte they spell; any other "%"
// stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace lib
