#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "wire/decode/decoder.h"

namespace wire {

// One keyboard event as the page saw it (argument `event` of write_key).
struct KeyEventWire {
  std::string code;    // keyboard-event code name, e.g. "KeyA"
  std::string action;  // "press", "repeat" or "release"
  std::optional<std::string> utf8;
  std::uint32_t unshifted_codepoint = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool super_key = false;
  bool caps_lock = false;
  bool num_lock = false;

  friend bool operator==(const KeyEventWire&, const KeyEventWire&) = default;
};

}  // namespace wire

template <>
struct wire::Decoder<wire::KeyEventWire> {
  static lib::Result<KeyEventWire> decode(const Json& value);
};
