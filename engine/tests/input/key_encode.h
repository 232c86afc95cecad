// Runs the key encoder over one event and returns its bytes, for case tables.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fmt/buffer_writer.h"
#include "input/key_encoder.h"

namespace tvt::testing {

inline std::string encodeKey(const input::KeyEncoderOptions& options,
                             const input::KeyEvent& event) {
  std::string out(64, '\0');
  fmt::BufferWriter w(reinterpret_cast<uint8_t*>(out.data()), out.size());
  input::encodeKey(options, event, w);
  EXPECT_FALSE(w.overflowed());
  out.resize(w.required());
  return out;
}

// Control bytes as \xNN so a failing case shows what was sent.
inline std::string visible(const std::string& bytes) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace tvt::testing
