#pragma once

#include "commands/wire/decoder.h"

namespace commands {

// Screen position and size of a window torn off from a tab drag.
struct TearOffWindowArgs {
  double screen_x = 0;
  double screen_y = 0;
  double width = 0;
  double height = 0;

  friend bool operator==(const TearOffWindowArgs&, const TearOffWindowArgs&) = default;
};

}  // namespace commands

template <>
struct commands::wire::Decoder<commands::TearOffWindowArgs> {
  static lib::Result<TearOffWindowArgs> decode(const Json& value);
};
