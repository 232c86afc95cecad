// A colour of three 8-bit channels.
#pragma once

#include <cstdint>

namespace tvt::color {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

}  // namespace tvt::color
