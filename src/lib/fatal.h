#pragma once

#include <string>

namespace lib {

// Writes "{what}: {detail}" and a stack backtrace to standard error and ends
// the process with a failure status.
[[noreturn]] void fatal(const char* what, const std::string& detail);

}  // namespace lib
