#include "lib/startup.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "backup/apply_pending_import.h"
#include "db_compat/startup_migrations.h"
#include "lib/data_dir.h"
#include "lib/data_dir_access.h"
#include "lib/data_migration.h"
#include "lib/diagnostic_log.h"
#include "lib/startup_timeline.h"
#include "secure_store/vault_unlock.h"

namespace lib {

void fatal(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  // The stack that led here, so a stop at start-up can be traced.
  void* frames[64];
  const int depth = backtrace(frames, 64);
  backtrace_symbols_fd(frames, depth, fileno(stderr));
  std::fflush(stderr);
  std::abort();
}

namespace {

std::shared_ptr<AsyncRuntime> build_runtime() {
  try {
    return std::make_shared<AsyncRuntime>();
  } catch (const std::system_error& e) {
    fatal("build the asynchronous runtime", e.what());
  }
}

// Asked once at start-up, so that a keyring prompt comes then; a refusal
// leaves the secrets locked until a secret command asks again. The answer
// is kept for the process, and a secret command asked meanwhile waits for
// it, so it runs on a thread of its own while the windows are built.
void resolve_boot_key_at_startup() {
  if (auto unlocked = secure_store::vault_unlock(); !unlocked) {
    log_line("[vault] startup unlock failed: " + to_string(unlocked.error()) + "; continuing with secrets locked");
  }
  startup_mark("vault unlocked");
}

}  // namespace

SharedState prepare_shared_state(const std::function<void(const std::string&)>& show_refusal) {
  // Before any file in the folder is read or replaced.
  auto dir = data_dir();
  if (dir) {
    if (auto secured = secure_data_dir(dir.value()); !secured) {
      const std::string reason = to_string(secured.error());
      log_line("[data] cannot start: " + reason);
      if (show_refusal) show_refusal(reason);
      fatal("secure the data folder", reason);
    }
  }
  // Before anything opens the files it replaces.
  if (auto applied = backup::apply_pending_import(); !applied) {
    log_line("[backup] apply pending import failed: " + to_string(applied.error()));
  }
  if (auto migrated = apply_data_migrations(); !migrated) fatal("apply data migrations", debug_string(migrated.error()));
  startup_mark("data folder ready");
  SharedState state;
  state.registry = std::make_shared<tab::TabRegistry>();
  state.config = std::make_shared<config::SharedConfig>();
  config::load_or_defaults(*state.config);
  startup_mark("configuration loaded");
  state.counter = std::make_shared<window_pool::WindowCounter>();
  auto url = db_url();
  if (!url) fatal("resolve db url", debug_string(url.error()));
  state.db_url = std::make_shared<const DbUrl>(std::move(url).value());
  state.migrations = db_compat::startup_migrations(data_dir(), log_line);
  startup_mark("database migrations reconciled");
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

}  // namespace lib
