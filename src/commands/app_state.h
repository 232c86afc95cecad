#pragma once

#include <memory>

#include "config/shared_config.h"
#include "lib/data_dir.h"
#include "ssh/host_key_prompts.h"

namespace commands {

struct WindowServices;

// The one configuration object the commands and the tabs share. The change
// commands hold its lock across the rewrite of config.toml, so saves never
// overlap.
using SharedConfig = config::SharedConfig;

// The shared state objects the commands name by parameter. An empty slot
// is a state object that was never registered; a command that needs it
// answers with the missing-state error.
struct AppState {
  std::shared_ptr<SharedConfig> config;
  std::shared_ptr<const lib::DbUrl> url;
  std::shared_ptr<ssh::HostKeyPrompts> prompts;
  std::shared_ptr<WindowServices> windows;
};

}  // namespace commands
