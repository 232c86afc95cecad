#pragma once

#include <memory>

#include "config/shared_config.h"
#include "lib/data_dir.h"
#include "secret_store/secret_store.h"
#include "ssh/host_key_prompts.h"
#include "tab/tab_registry.h"
#include "tab/tab_services.h"

namespace ssh {
class SftpConsumerMap;
class SftpConsumerPool;
class SshShellPool;
}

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
  std::shared_ptr<tab::TabRegistry> registry;
  // What a new tab is given of the application: the way to the pages, the
  // engine, the exiting flag.
  std::shared_ptr<const tab::TabServices> tabs;
  std::shared_ptr<ssh::SshShellPool> pool;
  std::shared_ptr<SharedConfig> config;
  std::shared_ptr<const lib::DbUrl> url;
  std::shared_ptr<ssh::HostKeyPrompts> prompts;
  std::shared_ptr<WindowServices> windows;
  std::shared_ptr<secret_store::SecretStore> secrets;
  std::shared_ptr<ssh::SftpConsumerPool> sftp_pool;
  std::shared_ptr<ssh::SftpConsumerMap> consumers;
};

}  // namespace commands
