#pragma once

#include <string>

namespace shell {

// Tells the user why the program cannot start, in a message dialog titled
// "Tolmo cannot start" that shows `reason`, and returns once it is closed.
// Without a display there is nobody to tell: it returns at once (the
// reason is on standard error as well).
void show_start_failure(const std::string& reason);

}  // namespace shell
