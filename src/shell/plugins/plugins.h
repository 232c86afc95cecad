#pragma once
// The shell's plugins, registered by main in this order.
#include <memory>

#include "shell/plugin.h"

namespace shell {

class App;

std::unique_ptr<Plugin> make_sql_plugin();
std::unique_ptr<Plugin> make_process_plugin(App& app);
std::unique_ptr<Plugin> make_dialog_plugin(App& app);
std::unique_ptr<Plugin> make_clipboard_plugin();
std::unique_ptr<Plugin> make_updater_plugin(App& app);
std::unique_ptr<Plugin> make_app_plugin(App& app);
std::unique_ptr<Plugin> make_event_plugin(App& app);
std::unique_ptr<Plugin> make_window_plugin(App& app);

}  // namespace shell
