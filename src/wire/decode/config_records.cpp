/*
 * Decodes the configuration records from JSON. Each record is a table of fields handed to
 * decode_record with a starting value, and a field marked as defaulted keeps that value when it is
 * left out. The palette and the startup view are not records and have their own decoding. The
 * palette's decoder has to be declared before the theme's table, which uses it.
 */
#include "wire/decode/config_records.h"

#include "wire/decode/record_decoder.h"
#include "wire/decode/tagged_enum.h"

namespace wire {
namespace {

using Palette = std::array<std::string, 16>;

}  // namespace

// Exactly 16 colour texts.
template <>
struct Decoder<Palette> {
  // Walks the 16 slots rather than the input, so the first problem in order is the one reported: a
  // bad colour at index 2 wins over a wrong length.
  static lib::Result<Palette> decode(const Json& value) {
    constexpr std::string_view kExpecting = "an array of length 16";
    if (!value.is_array()) return invalid_type(value, kExpecting);
    Palette palette;
    for (std::size_t i = 0; i < palette.size(); ++i) {
      // Must come before value[i], since indexing a const array past its end is undefined. An
      // array of 3 colours fails at i = 3 with "invalid length 3, expected an array of length 16".
      if (i >= value.size()) return invalid_length(i, kExpecting);
      auto colour = Decoder<std::string>::decode(value[i]);
      if (!colour) return colour.error();
      palette[i] = std::move(colour).value();
    }
    // Surplus entries are rejected rather than ignored: 17 colours give "invalid length 17,
    // expected fewer elements in array".
    if (value.size() > palette.size()) return invalid_length(value.size(), "fewer elements in array");
    return palette;
  }
};

lib::Result<config::Theme> Decoder<config::Theme>::decode(const Json& value) {
  using config::Theme;
  static constexpr std::array<Field<Theme>, 4> kFields = {
      field<&Theme::background>("background", Presence::Defaulted),
      field<&Theme::foreground>("foreground", Presence::Defaulted),
      field<&Theme::cursor>("cursor", Presence::Defaulted),
      field<&Theme::palette>("palette", Presence::Defaulted),
  };
  // Starts from Theme::defaults(), so a theme that gives only a background keeps the default
  // foreground, cursor and palette.
  return decode_record(value, {"struct Theme", "struct Theme with 4 elements"}, Theme::defaults(), kFields);
}

lib::Result<config::StartupView> Decoder<config::StartupView>::decode(const Json& value) {
  // The index is the position in this list, terminal 0 and home 1, so the order must match the
  // mapping below.
  auto index = decode_unit_variant(value, {"terminal", "home"});
  if (!index) return index.error();
  return index.value() == 0 ? config::StartupView::Terminal : config::StartupView::Home;
}

lib::Result<config::UiPrefs> Decoder<config::UiPrefs>::decode(const Json& value) {
  using config::UiPrefs;
  constexpr Presence d = Presence::Defaulted;
  // A new preference needs a row here, a larger array size and a new count in the text passed to
  // decode_record.
  static constexpr std::array<Field<UiPrefs>, 10> kFields = {
      field<&UiPrefs::toast_notifications>("toast_notifications", d),
      field<&UiPrefs::notification_sounds>("notification_sounds", d),
      field<&UiPrefs::notification_sounds_background_only>("notification_sounds_background_only", d),
      field<&UiPrefs::confirm_close_running>("confirm_close_running", d),
      field<&UiPrefs::show_hidden_files>("show_hidden_files", d),
      field<&UiPrefs::show_size>("show_size", d),
      field<&UiPrefs::show_changed_date>("show_changed_date", d),
      field<&UiPrefs::show_created_date>("show_created_date", d),
      field<&UiPrefs::auto_open_update_dialog>("auto_open_update_dialog", d),
      field<&UiPrefs::startup_view>("startup_view", d),
  };
  return decode_record(value, {"struct UiPrefs", "struct UiPrefs with 10 elements"}, UiPrefs{}, kFields);
}

lib::Result<config::TerminalPrefs> Decoder<config::TerminalPrefs>::decode(const Json& value) {
  using config::TerminalPrefs;
  // Only `shell` may be missing. The empty TerminalPrefs is just a place to decode into, not a
  // source of defaults for the other five.
  static constexpr std::array<Field<TerminalPrefs>, 6> kFields = {
      field<&TerminalPrefs::font_family>("font_family"),
      field<&TerminalPrefs::font_size>("font_size"),
      field<&TerminalPrefs::line_height>("line_height"),
      field<&TerminalPrefs::shell>("shell", Presence::Optional),
      field<&TerminalPrefs::login_shell>("login_shell"),
      field<&TerminalPrefs::scrollback_lines>("scrollback_lines"),
  };
  return decode_record(value, {"struct TerminalPrefs", "struct TerminalPrefs with 6 elements"}, TerminalPrefs{},
                       kFields);
}

}  // namespace wire
