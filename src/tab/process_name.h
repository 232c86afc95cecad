#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace tab {

// The command name in /proc/{pid}/comm, trimmed; none when it cannot be
// read or is blank.
std::optional<std::string> process_name(pid_t pid);

}  // namespace tab
