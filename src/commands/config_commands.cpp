/*
 * Serves the configuration commands from the one record held in AppState. A handler binds that
 * record and the page's value, then calls the plain function for the command, which needs no
 * request. The setters go through change_and_save, which edits the record and writes it out under
 * the record's mutex; get_config takes the same mutex. Checks on a new value run before that, so a
 * refused value never reaches the record.
 */
#include "commands/config_commands.h"

#include "commands/command_handlers.h"
#include "commands/command_params.h"
#include "wire/decode/config_records.h"
#include "config/config_json.h"
#include "config/number_ranges.h"

namespace commands {
namespace {

// The lock covers both the edit and the save, so two setters on different threads cannot save in
// another order than they changed the record.
template <class Change>
lib::Result<void> change_and_save(SharedConfig& shared, Change change) {
  std::lock_guard lock(shared.mutex);
  change(shared.config);
  return config::save_shared(shared);
}

constexpr State<&AppState::config> kConfig{"config"};

}  // namespace

config::Config get_config(SharedConfig& shared) {
  // The returned copy is made before the lock is released, so the caller can use it without the
  // mutex.
  std::lock_guard lock(shared.mutex);
  return shared.config;
}

lib::Result<void> set_theme(SharedConfig& shared, config::Theme theme) {
  // The colour check logs, so it runs before the lock is taken.
  theme.sanitize();
  return change_and_save(shared, [&](config::Config& config) { config.theme = std::move(theme); });
}

lib::Result<void> set_ui_prefs(SharedConfig& shared, config::UiPrefs ui) {
  return change_and_save(shared, [&](config::Config& config) { config.ui = ui; });
}

lib::Result<void> set_terminal_prefs(SharedConfig& shared, config::TerminalPrefs prefs) {
  // Refused like config.toml refuses them: stored, they would fail the next
  // start's load and every setting would fall back to its default.
  for (const auto& fault : {config::out_of_range("font_size", prefs.font_size, config::FONT_SIZES),
                            config::out_of_range("line_height", prefs.line_height, config::LINE_HEIGHTS)}) {
    // font_size is checked first, so when both are out of range the reply is about font_size.
    if (fault) return lib::AppError::Config{*fault};
  }
  // Assigned field by field because these settings sit directly in the record, beside theme, ui
  // and keybindings, which must keep their values.
  return change_and_save(shared, [&](config::Config& config) {
    config.font_family = std::move(prefs.font_family);
    config.font_size = prefs.font_size;
    config.line_height = prefs.line_height;
    config.shell = std::move(prefs.shell);
    config.login_shell = prefs.login_shell;
    config.scrollback_lines = prefs.scrollback_lines;
  });
}

lib::Result<void> set_keybindings(SharedConfig& shared, std::map<std::string, std::string> keybindings) {
  // Replaces the whole map: a binding the request leaves out is gone afterwards.
  return change_and_save(shared, [&](config::Config& config) { config.keybindings = std::move(keybindings); });
}

Reply handle_get_config(const CommandCall& call) {
  return with_params(
      call, [](const std::shared_ptr<SharedConfig>& shared) { return make_reply(lib::Result(get_config(*shared))); },
      kConfig);
}

// Binds nothing, so it answers even when the shared record is missing.
Reply handle_default_terminal_config(const CommandCall&) { return make_reply(lib::Result(config::Config::defaults())); }

Reply handle_set_theme(const CommandCall& call) {
  return with_params(
      call,
      [](const std::shared_ptr<SharedConfig>& shared, config::Theme theme) {
        return make_reply(set_theme(*shared, std::move(theme)));
      },
      kConfig, Arg<config::Theme>{"theme"});
}

Reply handle_set_ui_prefs(const CommandCall& call) {
  return with_params(
      call,
      [](const std::shared_ptr<SharedConfig>& shared, config::UiPrefs ui) {
        return make_reply(set_ui_prefs(*shared, ui));
      },
      kConfig, Arg<config::UiPrefs>{"ui"});
}

Reply handle_set_terminal_prefs(const CommandCall& call) {
  return with_params(
      call,
      [](const std::shared_ptr<SharedConfig>& shared, config::TerminalPrefs prefs) {
        return make_reply(set_terminal_prefs(*shared, std::move(prefs)));
      },
      kConfig, Arg<config::TerminalPrefs>{"prefs"});
}

Reply handle_set_keybindings(const CommandCall& call) {
  return with_params(
      call,
      [](const std::shared_ptr<SharedConfig>& shared, std::map<std::string, std::string> keybindings) {
        return make_reply(set_keybindings(*shared, std::move(keybindings)));
      },
      kConfig, Arg<std::map<std::string, std::string>>{"keybindings"});
}

}  // namespace commands
