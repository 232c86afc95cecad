/*
 * Builds the text of config.toml by appending to one string. write_config_toml walks the Config in
 * file order, and TomlText formats each key and value. TOML assigns an entry to the nearest table
 * header above it, so the root keys have to come before the first table() call and a table's
 * entries right after its header. Text that is not valid UTF-8 does not stop the writing; the
 * first such key is noted in invalid_key, and the finished text is then dropped for an error.
 */
#include "config/config_toml_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "lib/unicode_text.h"

namespace config {
namespace {

class TomlText {
 public:
  // The first text that TOML cannot hold, by its key.
  std::optional<std::string> invalid_key;

  // The name goes out as it is, without the quoting that write_key does, so it must be a valid
  // bare key.
  void table(std::string_view name) {
    out_ += '\n';
    out_ += '[';
    out_ += name;
    out_ += "]\n";
  }

  void string_entry(std::string_view key, std::string_view text) {
    begin_entry(key);
    string_value(key, text);
    out_ += '\n';
  }

  void bool_entry(std::string_view key, bool b) {
    begin_entry(key);
    out_ += b ? "true\n" : "false\n";
  }

  void integer_entry(std::string_view key, std::uint64_t n) {
    begin_entry(key);
    out_ += std::to_string(n);
    out_ += '\n';
  }

  void float_entry(std::string_view key, double x) {
    begin_entry(key);
    float_value(x);
    out_ += '\n';
  }

  template <class Strings>
  void string_array_entry(std::string_view key, const Strings& items) {
    begin_entry(key);
    // With fewer than two items no comma is needed. The longer form below puts one after the last
    // item too, which TOML allows in arrays.
    if (items.size() < 2) {
      out_ += '[';
      for (const auto& item : items) string_value(key, item);
      out_ += "]\n";
      return;
    }
    out_ += "[\n";
    for (const auto& item : items) {
      out_ += "    ";
      string_value(key, item);
      out_ += ",\n";
    }
    out_ += "]\n";
  }

  std::string take() { return std::move(out_); }

 private:
  void begin_entry(std::string_view key) {
    write_key(key);
    out_ += " = ";
  }

  void write_key(std::string_view key) {
    // A dot in a bare key would make TOML read nested tables, so an action such as tab.new has to
    // be written in quotes. An empty key must be quoted as well.
    const bool bare = !key.empty() && key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                            "0123456789_-") == std::string_view::npos;
    if (bare) {
      out_ += key;
    } else {
      string_value(key, key);
    }
  }

  void string_value(std::string_view key, std::string_view text) {
    if (!lib::is_valid_utf8(text) && !invalid_key) invalid_key = std::string(key);
    static constexpr char kHex[] = "0123456789ABCDEF";
    out_ += '"';
    for (unsigned char c : text) {
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\t': out_ += "\\t"; break;
        case '\n': out_ += "\\n"; break;
        case '\f': out_ += "\\f"; break;
        case '\r': out_ += "\\r"; break;
        default:
          if (c < 0x20 || c == 0x7f) {
            out_ += "\\u00";
            out_ += kHex[c >> 4];
            out_ += kHex[c & 0xF];
          } else {
            out_ += static_cast<char>(c);
          }
      }
    }
    out_ += '"';
  }

  void float_value(double x) {
    // Handled before to_chars, whose nan and inf contain neither a dot nor an e and would get .0
    // appended.
    if (std::isnan(x)) {
      out_ += "nan";
      return;
    }
    if (std::isinf(x)) {
      out_ += x < 0 ? "-inf" : "inf";
      return;
    }
    char buf[32];
    // Without a precision, to_chars gives the shortest digits that read back as the same double,
    // whatever the locale: 1.2 stays 1.2. That takes at most 24 characters, so buf is large
    // enough.
    const auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
    const std::string_view digits(buf, static_cast<std::size_t>(end - buf));
    out_ += digits;
    // A TOML float needs a fraction or an exponent: 13.0, not 13.
    if (digits.find_first_of(".e") == std::string_view::npos) out_ += ".0";
  }

  std::string out_;
};

}  // namespace

lib::Result<std::string> write_config_toml(const Config& config) {
  // TOML integers are signed 64-bit; a larger count could not be read back.
  if (config.scrollback_lines > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return lib::AppError::Other{"scrollback_lines " + std::to_string(config.scrollback_lines) +
                                " is too large for a TOML integer"};
  }
  TomlText toml;
  toml.string_entry("font_family", config.font_family);
  toml.float_entry("font_size", config.font_size);
  toml.float_entry("line_height", config.line_height);
  // TOML has no null; the reader turns the missing key back into no shell.
  if (config.shell) toml.string_entry("shell", *config.shell);
  toml.bool_entry("login_shell", config.login_shell);
  toml.integer_entry("scrollback_lines", config.scrollback_lines);

  toml.table("theme");
  toml.string_entry("background", config.theme.background);
  toml.string_entry("foreground", config.theme.foreground);
  toml.string_entry("cursor", config.theme.cursor);
  toml.string_array_entry("palette", config.theme.palette);

  const UiPrefs& ui = config.ui;
  toml.table("ui");
  toml.bool_entry("toast_notifications", ui.toast_notifications);
  toml.bool_entry("notification_sounds", ui.notification_sounds);
  toml.bool_entry("notification_sounds_background_only", ui.notification_sounds_background_only);
  toml.bool_entry("confirm_close_running", ui.confirm_close_running);
  toml.bool_entry("show_hidden_files", ui.show_hidden_files);
  toml.bool_entry("show_size", ui.show_size);
  toml.bool_entry("show_changed_date", ui.show_changed_date);
  toml.bool_entry("show_created_date", ui.show_created_date);
  toml.bool_entry("auto_open_update_dialog", ui.auto_open_update_dialog);
  toml.string_entry("startup_view", startup_view_name(ui.startup_view));

  toml.table("keybindings");
  for (const auto& [action, chord] : config.keybindings) toml.string_entry(action, chord);

  // The key itself may be the invalid text, so it is converted before it goes into the message.
  if (toml.invalid_key) return lib::AppError::Other{"text of `" + lib::utf8_lossy(*toml.invalid_key) + "` is not valid UTF-8"};
  return toml.take();
}

}  // namespace config
