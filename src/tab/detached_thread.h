#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lib/result.h"

namespace tab {

// Starts a named, detached thread. A failure to start is the Other error
// "{what}: {reason}".
lib::Result<void> start_detached_thread(const std::string& name, std::function<void()> body, const std::string& what);

// "tab-{id}-{role}", the name of one of a tab's threads.
std::string tab_thread_name(std::uint64_t id, const char* role);

}  // namespace tab
