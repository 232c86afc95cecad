// One pointer event as the host describes it, in surface pixels.
#pragma once

#include <cstdint>

#include "tvt/mouse.h"

namespace tvt::input {

struct MouseEvent {
  TvtMouseAction action = TVT_MOUSE_ACTION_PRESS;
  TvtMouseButton button = TVT_MOUSE_BUTTON_UNKNOWN;
  bool hasButton = false;
  float x = 0;
  float y = 0;
  uint16_t mods = 0;
};

}  // namespace tvt::input
