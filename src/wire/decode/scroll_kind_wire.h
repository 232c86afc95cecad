#pragma once

#include <cstdint>

#include "commands/wire/decoder.h"

namespace commands {

// How scroll_tab moves the viewport; `delta` counts rows for Delta only.
struct ScrollKindWire {
  enum class Kind { Top, Bottom, LineUp, LineDown, PageUp, PageDown, Delta };
  Kind kind = Kind::Top;
  std::int32_t delta = 0;

  friend bool operator==(const ScrollKindWire&, const ScrollKindWire&) = default;
};

}  // namespace commands

template <>
struct commands::wire::Decoder<commands::ScrollKindWire> {
  static lib::Result<ScrollKindWire> decode(const Json& value);
};
