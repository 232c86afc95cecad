/*
 * Picks one encoder per event by kittyFlags: a set bit selects encodeKitty, zero selects
 * encodeLegacy, both writing to w.
 */
#include "input/key_encoder.h"

#include "input/kitty_encoder.h"
#include "input/legacy_encoder.h"

namespace tvt::input {

void encodeKey(const KeyEncoderOptions& options, const KeyEvent& event, fmt::BufferWriter& w) {
  if (options.kittyFlags != 0) {
    encodeKitty(options, event, w);
  } else {
    encodeLegacy(options, event, w);
  }
}

}  // namespace tvt::input
