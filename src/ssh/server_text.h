#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ssh {

// Text a server chose (a prompt, a reason, a list of algorithm names) as
// Tolmo's messages show it: invalid UTF-8 replaced, control characters
// escaped and anything past `limit` bytes cut to "…", so that a hostile
// server can neither flood a message nor break its line.
std::string shown_server_text(std::string_view text, std::size_t limit = 200);

// The same inside double quotes, inner quotes escaped.
std::string quoted_server_text(std::string_view text, std::size_t limit = 200);

}  // namespace ssh
