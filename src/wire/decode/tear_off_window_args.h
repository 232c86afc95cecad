#pragma once

#include "wire/decode/decoder.h"

namespace wire {

// Screen position and size of a window torn off from a tab drag.
struct TearOffWindowArgs {
  double screen_x = 0;
  double screen_y = 0;
  double width = 0;
  double height = 0;

  friend bool operator==(const TearOffWindowArgs&, const TearOffWindowArgs&) = default;
};

}  // namespace wire

template <>
struct wire::Decoder<wire::TearOffWindowArgs> {
  static lib::Result<TearOffWindowArgs> decode(const Json& value);
};
