// The character each key carries on a US keyboard without modifiers: the
// base-layout key the kitty protocol reports and the fallback for legacy
// ctrl combinations without text.
#pragma once

#include <array>

#include "tvt/key.h"

namespace tvt::input {

inline constexpr int kKeyCount = TVT_KEY_PASTE + 1;

namespace detail {

constexpr std::array<char32_t, kKeyCount> buildUsLayout() {
  std::array<char32_t, kKeyCount> table{};
  auto set = [&](TvtKey key, char32_t c) { table[static_cast<size_t>(key)] = c; };
  set(TVT_KEY_BACKQUOTE, U'`');
  set(TVT_KEY_BACKSLASH, U'\\');
  set(TVT_KEY_BRACKET_LEFT, U'[');
  set(TVT_KEY_BRACKET_RIGHT, U']');
  set(TVT_KEY_COMMA, U',');
  for (int i = 0; i < 10; ++i) {
    set(TVT_KEY_DIGIT_0 + i, U'0' + i);
    set(TVT_KEY_NUMPAD_0 + i, U'0' + i);
  }
  set(TVT_KEY_EQUAL, U'=');
  set(TVT_KEY_NUMPAD_EQUAL, U'=');
  for (int i = 0; i < 26; ++i) set(TVT_KEY_A + i, U'a' + i);
  set(TVT_KEY_MINUS, U'-');
  set(TVT_KEY_NUMPAD_SUBTRACT, U'-');
  set(TVT_KEY_PERIOD, U'.');
  set(TVT_KEY_NUMPAD_DECIMAL, U'.');
  set(TVT_KEY_QUOTE, U'\'');
  set(TVT_KEY_SEMICOLON, U';');
  set(TVT_KEY_SLASH, U'/');
  set(TVT_KEY_NUMPAD_DIVIDE, U'/');
  set(TVT_KEY_SPACE, U' ');
  set(TVT_KEY_TAB, U'\t');
  set(TVT_KEY_NUMPAD_ADD, U'+');
  set(TVT_KEY_NUMPAD_MULTIPLY, U'*');
  return table;
}

inline constexpr std::array<char32_t, kKeyCount> kUsLayout = buildUsLayout();

}  // namespace detail

// The key's US-layout character, 0 when it has none.
inline constexpr char32_t usLayoutChar(TvtKey key) {
  return key >= 0 && key < kKeyCount ? detail::kUsLayout[static_cast<size_t>(key)] : 0;
}

}  // namespace tvt::input
