// The keyboard modes a key encoder encodes under, as the host or the
// terminal set them.
#pragma once

#include <cstdint>

#include "tvt/key.h"

namespace tvt::input {

struct TerminalInputState;

inline constexpr uint8_t kKittyFlagsMask = 0x1F;

struct KeyEncoderOptions {
  bool cursorKeyApplication = false;
  bool keypadKeyApplication = false;
  bool ignoreKeypadWithNumlock = false;
  bool altEscPrefix = false;
  bool modifyOtherKeysState2 = false;
  uint8_t kittyFlags = 0;
  int32_t macosOptionAsAlt = 0;
  bool backarrowKeyMode = false;

  // value points to the option's type; unknown options change nothing.
  void set(TvtKeyEncoderOption option, const void* value);
  static KeyEncoderOptions fromTerminal(const TerminalInputState& state);

  // NumLock may override the keypad's application mode (DEC 1035).
  bool keypadApplication() const { return keypadKeyApplication && !ignoreKeypadWithNumlock; }
};

}  // namespace tvt::input
