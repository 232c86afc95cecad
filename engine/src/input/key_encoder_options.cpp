/*
 * Fills the modes that the key encoders read, either one option at a time through an untyped host
 * pointer or in one go from the terminal's state. set writes a single field and leaves the others
 * alone, so its calls may come in any order. Both routes cut kittyFlags to its low five bits, so a
 * higher bit alone cannot switch encodeKey to the kitty encoding.
 */
#include "input/key_encoder_options.h"

#include <cstring>

#include "input/terminal_input_state.h"

namespace tvt::input {
namespace {

// Any non-zero byte is true; a host's bool may not be 0 or 1.
bool readBool(const void* value) { return *static_cast<const uint8_t*>(value) != 0; }

// memcpy reads the four bytes without requiring the host's pointer to be aligned for int32_t.
int32_t readI32(const void* value) {
  int32_t v;
  std::memcpy(&v, value, sizeof(v));
  return v;
}

}  // namespace

void KeyEncoderOptions::set(TvtKeyEncoderOption option, const void* value) {
  switch (option) {
    case TVT_KEY_ENCODER_OPT_CURSOR_KEY_APPLICATION:
      cursorKeyApplication = readBool(value);
      break;
    case TVT_KEY_ENCODER_OPT_KEYPAD_KEY_APPLICATION:
      keypadKeyApplication = readBool(value);
      break;
    case TVT_KEY_ENCODER_OPT_IGNORE_KEYPAD_WITH_NUMLOCK:
      ignoreKeypadWithNumlock = readBool(value);
      break;
    case TVT_KEY_ENCODER_OPT_ALT_ESC_PREFIX:
      altEscPrefix = readBool(value);
      break;
    case TVT_KEY_ENCODER_OPT_MODIFY_OTHER_KEYS_STATE_2:
      modifyOtherKeysState2 = readBool(value);
      break;
    case TVT_KEY_ENCODER_OPT_KITTY_FLAGS:
      kittyFlags = *static_cast<const uint8_t*>(value) & kKittyFlagsMask;
      break;
    case TVT_KEY_ENCODER_OPT_MACOS_OPTION_AS_ALT:
      macosOptionAsAlt = readI32(value);
      break;
    case TVT_KEY_ENCODER_OPT_BACKARROW_KEY_MODE:
      backarrowKeyMode = readBool(value);
      break;
    default:
      break;
  }
}

// macosOptionAsAlt is not assigned here, so the result holds its default 0 until set changes it.
KeyEncoderOptions KeyEncoderOptions::fromTerminal(const TerminalInputState& state) {
  KeyEncoderOptions options;
  options.cursorKeyApplication = state.cursorKeyApplication;
  options.keypadKeyApplication = state.keypadKeyApplication;
  options.ignoreKeypadWithNumlock = state.ignoreKeypadWithNumlock;
  options.altEscPrefix = state.altEscPrefix;
  options.modifyOtherKeysState2 = state.modifyOtherKeysState2;
  options.kittyFlags = state.kittyFlags & kKittyFlagsMask;
  options.backarrowKeyMode = state.backarrowKeyMode;
  return options;
}

}  // namespace tvt::input
