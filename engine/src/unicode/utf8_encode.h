// UTF-8 form of one code point. Callers decide what to do with surrogates
// and values past U+10FFFF first; those have no UTF-8 form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tvt::unicode {

inline constexpr size_t kMaxUtf8Bytes = 4;

// Writes cp's bytes into out and returns how many there are (1 to 4).
constexpr size_t encodeUtf8(uint32_t cp, char (&out)[kMaxUtf8Bytes]) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

inline void appendUtf8(std::string& out, uint32_t cp) {
  char bytes[kMaxUtf8Bytes];
  out.append(bytes, encodeUtf8(cp, bytes));
}

}  // namespace tvt::unicode
