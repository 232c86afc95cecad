#pragma once

#include <string>

#include "lib/result.h"

namespace local_files {

// Starts "xdg-open" on `path` and returns once it has started, without
// waiting for it (a background thread reaps it). `path` comes from
// open_target or local_target, so it never begins with "-" (an option).
lib::Result<void> open_with_system(const std::string& path);

// open_with_system on the folder that holds `path`, or on `path` itself
// when it has no parent.
lib::Result<void> reveal_with_system(const std::string& path);

}  // namespace local_files
