#pragma once

#include <cstdint>

#include "wire/decode/decoder.h"

namespace wire {

// How scroll_tab moves the viewport; `delta` counts rows for Delta only.
struct ScrollKindWire {
  enum class Kind { Top, Bottom, LineUp, LineDown, PageUp, PageDown, Delta };
  Kind kind = Kind::Top;
  std::int32_t delta = 0;

  friend bool operator==(const ScrollKindWire&, const ScrollKindWire&) = default;
};

}  // namespace wire

template <>
struct wire::Decoder<wire::ScrollKindWire> {
  static lib::Result<ScrollKindWire> decode(const Json& value);
};
