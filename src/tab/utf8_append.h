#pragma once

#include <cstdint>
#include <string>

namespace tab {

// Appends one code point as UTF-8; surrogates and values beyond U+10FFFF
// become U+FFFD.
void append_utf8(std::string& out, std::uint32_t cp);

}  // namespace tab
