#pragma once
// The shell's plugins, registered by main in this order.
#include <memory>
#include <vector>

#include "db/sql_migration.h"
#include "shell/plugin.h"

namespace shell {

class App;

// The database is opened with `migrations`, this build's and the placeholders
// for versions a newer build recorded.
std::unique_ptr<Plugin> make_sql_plugin(std::vector<db::SqlMigration> migrations);
std::unique_ptr<Plugin> make_process_plugin(App& app);
std::unique_ptr<Plugin> make_dialog_plugin(App& app);
std::unique_ptr<Plugin> make_clipboard_plugin();
std::unique_ptr<Plugin> make_updater_plugin(App& app);
std::unique_ptr<Plugin> make_app_plugin(App& app);
std::unique_ptr<Plugin> make_event_plugin(App& app);
std::unique_ptr<Plugin> make_window_plugin(App& app);

}  // namespace shell
