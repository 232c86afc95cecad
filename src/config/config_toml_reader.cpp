/*
 * Turns TOML text into a Config by laying the file's values over a default-constructed one. toml++
 * parses the text into a tree, then read_config hands its root table to small readers that return
 * early when their key is absent and overwrite the default when the value fits. A value that does
 * not fit is thrown as a TypeFault from whatever depth it sits at. parse_config_toml catches that
 * as well as toml++'s own parse_error and turns both into one kind of error, so no partly read
 * Config gets out.
 */
#include "config/config_toml_reader.h"

#include <toml++/toml.h>

#include <string>

#include "config/number_ranges.h"

namespace config {
namespace {

// A type fault in the file: which key, what it should hold, where it sits.
struct TypeFault {
  std::string message;
};

std::string_view type_name(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a float";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    case toml::node_type::none: break;
  }
  return "nothing";
}

std::string position(const toml::source_region& where) {
  return "line " + std::to_string(where.begin.line) + ", column " + std::to_string(where.begin.column);
}

// Being noreturn, it lets callers use the node as the checked type on the next line. For font_size
// = "big" the message says: expected a number, found a string, and then the position.
[[noreturn]] void fail(std::string_view key, std::string_view expected, const toml::node& found) {
  throw TypeFault{"invalid type for `" + std::string(key) + "`: expected " + std::string(expected) + ", found " +
                  std::string(type_name(found)) + " at " + position(found.source())};
}

// key is the name inside table, path the full dotted name for the message: background is looked
// up, theme.background is reported. A missing key leaves out as it came, which is how the defaults
// survive.
void read_string(const toml::table& table, std::string_view key, std::string_view path, std::string& out) {
  const toml::node* node = table.get(key);
  if (node == nullptr) return;
  if (!node->is_string()) fail(path, "a string", *node);
  out = node->as_string()->get();
}

void read_bool(const toml::table& table, std::string_view key, std::string_view path, bool& out) {
  const toml::node* node = table.get(key);
  if (node == nullptr) return;
  if (!node->is_boolean()) fail(path, "a boolean", *node);
  out = node->as_boolean()->get();
}

// Integers are accepted and become floats. NaN and the infinities fall
// outside every range and so fail like any other wrong value.
void read_number(const toml::table& table, std::string_view key, NumberRange range, double& out) {
  const toml::node* node = table.get(key);
  if (node == nullptr) return;
  double value = 0;
  if (node->is_floating_point()) {
    value = node->as_floating_point()->get();
  } else if (node->is_integer()) {
    value = static_cast<double>(node->as_integer()->get());
  } else {
    fail(key, "a number", *node);
  }
  // Both bounds are included, so font_size = 400 passes and 401 throws. The position is added here
  // because out_of_range knows only the key and the value.
  if (auto fault = out_of_range(key, value, range)) throw TypeFault{*fault + " at " + position(node->source())};
  out = value;
}

void read_count(const toml::table& table, std::string_view key, std::uint64_t& out) {
  const toml::node* node = table.get(key);
  if (node == nullptr) return;
  // The type test must come first, as as_integer() gives null for other nodes. With negatives
  // refused, the cast below cannot change the value; -1 would otherwise become
  // 18446744073709551615.
  if (!node->is_integer() || node->as_integer()->get() < 0) fail(key, "a non-negative integer", *node);
  out = static_cast<std::uint64_t>(node->as_integer()->get());
}

// Null means that the table is absent and the caller keeps its defaults. The pointer refers into
// root and is valid only while root lives.
const toml::table* sub_table(const toml::table& root, std::string_view key) {
  const toml::node* node = root.get(key);
  if (node == nullptr) return nullptr;
  if (!node->is_table()) fail(key, "a table", *node);
  return node->as_table();
}

// The first 16 entries are the palette; further ones are ignored.
void read_palette(const toml::table& theme, std::array<std::string, 16>& out) {
  const toml::node* node = theme.get("palette");
  if (node == nullptr) return;
  const toml::array* items = node->as_array();
  if (items == nullptr) fail("theme.palette", "an array of 16 strings", *node);
  // Checked before the loop, because get(i) past the end gives null and the loop dereferences it.
  // Fifteen entries fail here; of twenty, the last four are not looked at, whatever their type.
  if (items->size() < out.size()) {
    throw TypeFault{"invalid length " + std::to_string(items->size()) +
                    " for `theme.palette`: expected an array of 16 strings at " + position(node->source())};
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    const toml::node& item = *items->get(i);
    if (!item.is_string()) fail("theme.palette[" + std::to_string(i) + "]", "a string", item);
    out[i] = item.as_string()->get();
  }
}

void read_theme(const toml::table& root, Theme& theme) {
  const toml::table* table = sub_table(root, "theme");
  if (table == nullptr) return;
  read_string(*table, "background", "theme.background", theme.background);
  read_string(*table, "foreground", "theme.foreground", theme.foreground);
  read_string(*table, "cursor", "theme.cursor", theme.cursor);
  read_palette(*table, theme.palette);
}

void read_ui(const toml::table& root, UiPrefs& ui) {
  const toml::table* table = sub_table(root, "ui");
  if (table == nullptr) return;
  read_bool(*table, "toast_notifications", "ui.toast_notifications", ui.toast_notifications);
  read_bool(*table, "notification_sounds", "ui.notification_sounds", ui.notification_sounds);
  read_bool(*table, "notification_sounds_background_only", "ui.notification_sounds_background_only",
            ui.notification_sounds_background_only);
  read_bool(*table, "confirm_close_running", "ui.confirm_close_running", ui.confirm_close_running);
  read_bool(*table, "show_hidden_files", "ui.show_hidden_files", ui.show_hidden_files);
  read_bool(*table, "show_size", "ui.show_size", ui.show_size);
  read_bool(*table, "show_changed_date", "ui.show_changed_date", ui.show_changed_date);
  read_bool(*table, "show_created_date", "ui.show_created_date", ui.show_created_date);
  read_bool(*table, "auto_open_update_dialog", "ui.auto_open_update_dialog", ui.auto_open_update_dialog);
  if (const toml::node* node = table->get("startup_view")) {
    // A non-string and an unknown name both end up as nullopt and so share one message.
    const auto view = node->is_string() ? startup_view_from_name(node->as_string()->get()) : std::nullopt;
    if (!view) fail("ui.startup_view", "\"terminal\" or \"home\"", *node);
    ui.startup_view = *view;
  }
}

void read_keybindings(const toml::table& root, std::map<std::string, std::string>& out) {
  const toml::table* table = sub_table(root, "keybindings");
  if (table == nullptr) return;
  for (const auto& [action, chord] : *table) {
    if (!chord.is_string()) fail("keybindings." + std::string(action.str()), "a string", chord);
    // str() is a view into the parsed table, so the action is copied into a string of its own.
    // Action names are not checked against a list.
    out.insert_or_assign(std::string(action.str()), chord.as_string()->get());
  }
}

Config read_config(const toml::table& root) {
  Config config;
  read_string(root, "font_family", "font_family", config.font_family);
  read_number(root, "font_size", FONT_SIZES, config.font_size);
  read_number(root, "line_height", LINE_HEIGHTS, config.line_height);
  // shell is an optional, so read_string cannot fill it; without the key it stays nullopt, meaning
  // none.
  if (const toml::node* node = root.get("shell")) {
    if (!node->is_string()) fail("shell", "a string", *node);
    config.shell = node->as_string()->get();
  }
  read_bool(root, "login_shell", "login_shell", config.login_shell);
  read_count(root, "scrollback_lines", config.scrollback_lines);
  read_theme(root, config.theme);
  read_ui(root, config.ui);
  read_keybindings(root, config.keybindings);
  return config;
}

}  // namespace

lib::Result<Config> parse_config_toml(std::string_view text, std::string_view source) {
  const auto failure = [&](const std::string& message) {
    return lib::AppError::Config{"parse " + std::string(source) + ": " + message};
  };
  try {
    // root lives only inside this block; read_config copies the texts out of it before it goes.
    const toml::table root = toml::parse(text, source);
    return read_config(root);
  } catch (const toml::parse_error& error) {
    // A syntax error carries its position separately, while a TypeFault's message already holds
    // it.
    return failure(std::string(error.description()) + " at " + position(error.source()));
  } catch (const TypeFault& fault) {
    return failure(fault.message);
  }
}

}  // namespace config
