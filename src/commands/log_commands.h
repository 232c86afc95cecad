#pragma once

#include <string>
#include <string_view>

namespace commands {

// The page's console line on standard error: "[fe:{window}] [{LEVEL}] {message}".
// Control characters of the page's texts are written as escapes, so a
// message cannot end the line early or forge one of its own.
void frontend_log(std::string_view window, std::string_view level, std::string_view message);

// `text` as valid UTF-8 with C0, DEL and C1 control characters escaped
// ("\n", "\r", "\t", else "\x1b" or "\u0085").
std::string escape_controls(std::string_view text);

}  // namespace commands
