#pragma once

#include <map>
#include <string>

#include "commands/app_state.h"
#include "config/terminal_prefs.h"
#include "lib/result.h"

// The bodies of the configuration commands. Each change replaces one part
// of the shared record and saves the whole record while holding its lock;
// when the save fails the change stays in memory and the error is returned.
namespace commands {

config::Config get_config(SharedConfig& shared);
lib::Result<void> set_theme(SharedConfig& shared, config::Theme theme);
lib::Result<void> set_ui_prefs(SharedConfig& shared, config::UiPrefs ui);
lib::Result<void> set_terminal_prefs(SharedConfig& shared, config::TerminalPrefs prefs);
lib::Result<void> set_keybindings(SharedConfig& shared, std::map<std::string, std::string> keybindings);

}  // namespace commands
