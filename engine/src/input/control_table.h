// The C0 byte a ctrl combination sends in the legacy encoding, for the
// characters from space to "~".
#pragma once

#include <array>
#include <cstdint>

namespace tvt::input {

inline constexpr int kNoControl = -1;

namespace detail {

constexpr std::array<int16_t, 95> buildControlTable() {
  std::array<int16_t, 95> table{};
  for (auto& byte : table) byte = kNoControl;
  auto set = [&](char c, int16_t byte) { table[static_cast<size_t>(c - ' ')] = byte; };
  for (char c = 'a'; c <= 'z'; ++c) set(c, static_cast<int16_t>(c - 'a' + 1));
  // Tab and Enter keep their own keys: ctrl+i and ctrl+m are not TAB and CR.
  set('i', kNoControl);
  set('m', kNoControl);
  for (char c : {' ', '@', '2'}) set(c, 0x00);
  set('3', 0x1B);
  for (char c : {'4', '\\'}) set(c, 0x1C);
  for (char c : {'5', ']'}) set(c, 0x1D);
  for (char c : {'6', '^', '~'}) set(c, 0x1E);
  for (char c : {'7', '/', '_'}) set(c, 0x1F);
  for (char c : {'8', '?'}) set(c, 0x7F);
  for (char c : {'0', '1', '9'}) set(c, static_cast<int16_t>(c));
  return table;
}

inline constexpr std::array<int16_t, 95> kControlTable = buildControlTable();

}  // namespace detail

// The byte for ctrl with character c, or kNoControl.
inline constexpr int controlByteFor(char32_t c) {
  if (c < U' ' || c > U'~') return kNoControl;
  return detail::kControlTable[c - U' '];
}

}  // namespace tvt::input
