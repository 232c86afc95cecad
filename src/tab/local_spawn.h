#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "config/shared_config.h"
#include "lib/result.h"
#include "tab/tab_registry.h"
#include "tab/tab_services.h"

namespace tab {

struct LocalTabRequest {
  std::string window_label;
  std::uint16_t cols = 1;
  std::uint16_t rows = 1;
  std::uint32_t cell_width_px = 1;
  std::uint32_t cell_height_px = 1;
  std::optional<std::string> shell;  // Config.shell
  std::uint64_t scrollback_lines = 0;
  std::optional<std::string> cwd;
};

// Runs the user's shell on a new pseudo-terminal in a new tab: shell and
// login flag, working directory, the child's environment, the reader thread,
// the registry entry and the tab's main thread. The new tab's id.
lib::Result<std::uint64_t> spawn_local_tab(const std::shared_ptr<TabRegistry>& registry, const TabServices& services,
                                           const LocalTabRequest& request,
                                           const std::shared_ptr<config::SharedConfig>& config);

}  // namespace tab
