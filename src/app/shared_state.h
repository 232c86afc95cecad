#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/shared_config.h"
#include "db/sql_migration.h"
#include "lib/async_runtime.h"
#include "lib/data_dir.h"
#include "secret_store/secret_store.h"
#include "ssh/host_key_prompts.h"
#include "tab/tab_registry.h"
#include "window_pool/window_counter.h"

namespace app {

// The shared state objects start-up creates, each once, for the whole life
// of the process.
struct SharedState {
  std::shared_ptr<tab::TabRegistry> registry;
  std::shared_ptr<config::SharedConfig> config;
  std::shared_ptr<window_pool::WindowCounter> counter;
  std::shared_ptr<lib::AsyncRuntime> runtime;
  std::shared_ptr<const lib::DbUrl> db_url;
  std::shared_ptr<ssh::HostKeyPrompts> prompts;
  // Created closed; the first secret command opens it.
  std::shared_ptr<secret_store::SecretStore> secrets;
  std::vector<db::SqlMigration> migrations;
  // Resolves the vault's boot key beside the rest of the start; a secret
  // command that comes first waits for its outcome.
  std::jthread boot_key;
};

// Applies a staged backup import, prepares the data directory, loads the configuration, resolves the
// database and its migrations and builds the runtime, in that order, then
// starts resolving the vault's boot key. Stops
// the process where running is impossible (no data directory, no runtime);
// a data folder it must not use (another user's) is first logged as "[data]
// cannot start: {reason}" and handed to `show_refusal`, which tells the user.
SharedState prepare_shared_state(const std::function<void(const std::string&)>& show_refusal = {});

}  // namespace app
