// What the key and mouse encoders take from a terminal: the keyboard modes,
// the kitty keyboard flags and the mouse tracking state. Kept apart from the
// terminal itself so the encoders depend on these few values only.
#pragma once

#include <cstdint>

#include "tvt/key.h"
#include "tvt/mouse.h"

namespace tvt::input {

struct TerminalInputState {
  bool cursorKeyApplication = false;     // DEC mode 1
  bool keypadKeyApplication = false;     // DEC mode 66
  bool ignoreKeypadWithNumlock = false;  // DEC mode 1035
  bool altEscPrefix = false;             // DEC mode 1036
  bool backarrowKeyMode = false;         // DEC mode 67
  bool modifyOtherKeysState2 = false;    // the terminal's modifyOtherKeys level 2 flag
  uint8_t kittyFlags = 0;                // top of the active screen's kitty flag stack
  TvtMouseTracking mouseTracking = TVT_MOUSE_TRACKING_NONE;
  TvtMouseFormat mouseFormat = TVT_MOUSE_FORMAT_X10;
};

// Fills state from the terminal handle. TVT_INVALID_VALUE leaves state as it
// was; the encoders then keep their options.
TvtResult readTerminalInputState(const TvtTerminal* terminal, TerminalInputState& state);

}  // namespace tvt::input
