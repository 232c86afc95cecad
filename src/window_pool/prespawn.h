#pragma once

#include <memory>
#include <string>

#include "config/shared_config.h"
#include "tab/tab_registry.h"
#include "tab/tab_services.h"

namespace window_pool {

// The first local tab of a new window (100 by 30 cells, in the home
// directory), started before the window's page asks for one; the page finds
// it through bootstrap_window. A failure is logged and the window stays
// without a tab.
void prespawn(const std::shared_ptr<tab::TabRegistry>& registry, const tab::TabServices& services,
              const std::shared_ptr<config::SharedConfig>& config, const std::string& label);

}  // namespace window_pool
