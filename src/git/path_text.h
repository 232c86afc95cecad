#pragma once

#include <string>
#include <string_view>

#include "lib/result.h"

// A path as git wrote it (any bytes but NUL) and as the panel shows and
// sends it back (UTF-8 text). A path that is UTF-8 travels as it is; one
// that is not, or that starts with a double quote, travels the way git
// itself quotes paths: in double quotes, with backslash escapes and each
// byte that is no UTF-8 character in octal ("caf\351.txt" in quotes).
namespace git {

std::string path_for_page(std::string_view bytes);

// The exact bytes of a path that path_for_page wrote; a quoted text that it
// cannot have written is refused, naming it.
lib::Result<std::string> path_from_page(std::string_view text);

}  // namespace git
