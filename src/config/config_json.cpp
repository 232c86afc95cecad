/*
 * Writes a configuration as JSON, with one overload for each nested part. The Config overload
 * opens the outer object, names theme and ui with key(), and lets the other two overloads supply
 * the values, so each of them must leave one finished object behind. The names written here are
 * the same ones that the TOML reader and writer use.
 */
#include "config/config_json.h"

namespace config {

void write_json(lib::JsonWriter& out, const Theme& theme) {
  out.begin_object();
  out.field("background", theme.background);
  out.field("foreground", theme.foreground);
  out.field("cursor", theme.cursor);
  out.key("palette");
  out.begin_array();
  for (const auto& colour : theme.palette) out.value(colour);
  out.end_array();
  out.end_object();
}

void write_json(lib::JsonWriter& out, const UiPrefs& ui) {
  out.begin_object();
  out.field("toast_notifications", ui.toast_notifications);
  out.field("notification_sounds", ui.notification_sounds);
  out.field("notification_sounds_background_only", ui.notification_sounds_background_only);
  out.field("confirm_close_running", ui.confirm_close_running);
  out.field("show_hidden_files", ui.show_hidden_files);
  out.field("show_size", ui.show_size);
  out.field("show_changed_date", ui.show_changed_date);
  out.field("show_created_date", ui.show_created_date);
  out.field("auto_open_update_dialog", ui.auto_open_update_dialog);
  out.field("startup_view", startup_view_name(ui.startup_view));
  out.end_object();
}

void write_json(lib::JsonWriter& out, const Config& config) {
  out.begin_object();
  out.field("font_family", config.font_family);
  out.field("font_size", config.font_size);
  out.field("line_height", config.line_height);
  out.field("shell", config.shell);
  out.field("login_shell", config.login_shell);
  out.field("scrollback_lines", config.scrollback_lines);
  out.key("theme");
  write_json(out, config.theme);
  out.key("ui");
  write_json(out, config.ui);
  out.key("keybindings");
  out.begin_object();
  // The map iterates in key order, so equal keybindings come out in the same order; an empty map
  // still yields an empty object.
  for (const auto& [action, chord] : config.keybindings) out.field(action, chord);
  out.end_object();
  out.end_object();
}

}  // namespace config
