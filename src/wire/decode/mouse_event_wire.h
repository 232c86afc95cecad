#pragma once

#include <cstdint>
#include <string>

#include "wire/decode/decoder.h"

namespace wire {

// One mouse event in cell coordinates (argument `ev` of write_mouse).
struct MouseEventWire {
  std::string action;  // "press", "release"; anything else is motion
  std::uint8_t button = 0;  // the page's numbering 0 to 4; larger means none
  std::uint16_t col = 0;
  std::uint16_t row = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;

  friend bool operator==(const MouseEventWire&, const MouseEventWire&) = default;
};

}  // namespace wire

template <>
struct wire::Decoder<wire::MouseEventWire> {
  static lib::Result<MouseEventWire> decode(const Json& value);
};
