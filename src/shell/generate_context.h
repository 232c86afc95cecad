#pragma once
#include <optional>
#include <string>

#include "shell/app_context.h"

namespace shell {

// The application context from the embedded page; nothing when a constant
// of the build (version, window pattern) does not parse, with the reason.
std::optional<shell::AppContext> generate_context(shell::EmbeddedAssets assets, std::string& error);

// Runs generate_context on its own start-up thread with an 8 MiB stack.
std::optional<shell::AppContext> generate_context_on_startup_thread(shell::EmbeddedAssets assets,
                                                                    std::string& error);

}  // namespace shell
