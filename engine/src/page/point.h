// A position in one of the page list's four coordinate spaces.
#pragma once

#include <cstdint>

#include "tvt/types.h"

namespace tvt {

enum class PointTag : uint8_t {
  Active = 0,    // row 0 is the top row of the active area
  Viewport = 1,  // row 0 is the top row shown
  Screen = 2,    // row 0 is the first row of the list
  History = 3,   // counted from the first row like Screen
};

// The C interface hands these tags through as numbers.
static_assert(static_cast<int>(PointTag::Active) == TVT_POINT_TAG_ACTIVE);
static_assert(static_cast<int>(PointTag::Viewport) == TVT_POINT_TAG_VIEWPORT);
static_assert(static_cast<int>(PointTag::Screen) == TVT_POINT_TAG_SCREEN);
static_assert(static_cast<int>(PointTag::History) == TVT_POINT_TAG_HISTORY);

struct Point {
  PointTag tag = PointTag::Active;
  uint16_t x = 0;
  uint32_t y = 0;

  friend constexpr bool operator==(const Point&, const Point&) = default;
};

}  // namespace tvt
