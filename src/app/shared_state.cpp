#include "app/shared_state.h"

#include <system_error>

#include "backup/apply_pending_import.h"
#include "db_compat/startup_migrations.h"
#include "lib/data_dir.h"
#include "lib/data_dir_access.h"
#include "lib/data_migration.h"
#include "lib/diagnostic_log.h"
#include "lib/fatal.h"
#include "lib/startup_timeline.h"
#include "secure_store/vault_unlock.h"

namespace app {
namespace {

std::shared_ptr<lib::AsyncRuntime> build_runtime() {
  try {
    return std::make_shared<lib::AsyncRuntime>();
  } catch (const std::system_error& e) {
    lib::fatal("build the asynchronous runtime", e.what());
  }
}

// Asked once at start-up, so that a keyring prompt comes then; a refusal
// leaves the secrets locked until a secret command asks again. The answer
// is kept for the process, and a secret command asked meanwhile waits for
// it, so it runs on a thread of its own while the windows are built.
void resolve_boot_key_at_startup() {
  if (auto unlocked = secure_store::vault_unlock(); !unlocked) {
    lib::log_line("[vault] startup unlock failed: " + to_string(unlocked.error()) +
                  "; continuing with secrets locked");
  }
  lib::startup_mark("vault unlocked");
}

}  // namespace

SharedState prepare_shared_state(const std::function<void(const std::string&)>& show_refusal) {
  // Before any file in the folder is read or replaced.
  auto dir = lib::data_dir();
  if (dir) {
    if (auto secured = lib::secure_data_dir(dir.value()); !secured) {
      const std::string reason = to_string(secured.error());
      lib::log_line("[data] cannot start: " + reason);
      if (show_refusal) show_refusal(reason);
      lib::fatal("secure the data folder", reason);
    }
  }
  // Before anything opens the files it replaces.
  if (auto applied = backup::apply_pending_import(); !applied) {
    lib::log_line("[backup] apply pending import failed: " + to_string(applied.error()));
  }
  if (auto migrated = lib::apply_data_migrations(); !migrated) {
    lib::fatal("apply data migrations", debug_string(migrated.error()));
  }
  lib::startup_mark("data folder ready");
  SharedState state;
  state.registry = std::make_shared<tab::TabRegistry>();
  state.config = std::make_shared<config::SharedConfig>();
  config::load_or_defaults(*state.config);
  lib::startup_mark("configuration loaded");
  state.counter = std::make_shared<window_pool::WindowCounter>();
  auto url = lib::db_url();
  if (!url) lib::fatal("resolve db url", debug_string(url.error()));
  state.db_url = std::make_shared<const lib::DbUrl>(std::move(url).value());
  state.migrations = db_compat::startup_migrations(lib::data_dir(), lib::log_line);
  lib::startup_mark("database migrations reconciled");
  state.runtime = build_runtime();
  state.secrets = std::make_shared<secret_store::SecretStore>(state.runtime->executor());
  try {
    state.boot_key = std::jthread(resolve_boot_key_at_startup);
  } catch (const std::system_error&) {
    resolve_boot_key_at_startup();  // no thread to spare: as part of the start itself
  }
  state.prompts = std::make_shared<ssh::HostKeyPrompts>();
  return state;
}

}  // namespace app
