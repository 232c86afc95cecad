/*
 * Copies the keyboard modes, kitty flags and mouse settings out of a terminal into a plain struct,
 * which does not follow later changes of the terminal.
 */
#include "input/terminal_input_state.h"

#include "terminal/terminal_handle.h"

namespace tvt::input {

TvtResult readTerminalInputState(const TvtTerminal* terminal, TerminalInputState& state) {
  // Checked before the first assignment, so a null handle leaves every field of state as it was.
  if (!terminal) return TVT_INVALID_VALUE;
  const Terminal& t = TerminalHandle::from(terminal)->terminal();
  state.cursorKeyApplication = t.modes.get(1);
  state.keypadKeyApplication = t.modes.get(66);
  state.ignoreKeypadWithNumlock = t.modes.get(1035);
  state.altEscPrefix = t.modes.get(1036);
  state.backarrowKeyMode = t.modes.get(67);
  state.modifyOtherKeysState2 = t.flags.modifyOtherKeys2();
  state.kittyFlags = t.screen().kitty_keyboard.current();
  // The flag values and the C enums share their numbering.
  state.mouseTracking = static_cast<TvtMouseTracking>(t.flags.mouseEvent());
  state.mouseFormat = static_cast<TvtMouseFormat>(t.flags.mouseFormat());
  return TVT_SUCCESS;
}

}  // namespace tvt::input
