#include "input/terminal_input_state.h"

namespace tvt::input {

// TODO(terminal): read the modes, the modifyOtherKeys flag, the kitty flags
// of the active screen and the mouse tracking mode and format from the
// terminal once the terminal object exists. Until then no handle can be
// read, so the encoders' setopt_from_terminal entry points change nothing.
TvtResult readTerminalInputState(const TvtTerminal* terminal, TerminalInputState& state) {
  (void)terminal;
  (void)state;
  return TVT_INVALID_VALUE;
}

}  // namespace tvt::input
