#pragma once

#include "wire/decode/decoder.h"
#include "config/terminal_prefs.h"
#include "config/theme.h"
#include "config/ui_prefs.h"

// The configuration records as the change commands receive them. Theme and
// UiPrefs fields may be left out and take their defaults; TerminalPrefs
// needs every field but `shell`.
template <>
struct wire::Decoder<config::Theme> {
  static lib::Result<config::Theme> decode(const Json& value);
};

template <>
struct wire::Decoder<config::UiPrefs> {
  static lib::Result<config::UiPrefs> decode(const Json& value);
};

template <>
struct wire::Decoder<config::StartupView> {
  static lib::Result<config::StartupView> decode(const Json& value);
};

template <>
struct wire::Decoder<config::TerminalPrefs> {
  static lib::Result<config::TerminalPrefs> decode(const Json& value);
};
