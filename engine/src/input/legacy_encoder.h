// The legacy key encoding, used while a program has pushed no kitty
// keyboard flags: xterm function-key sequences, the modifyOtherKeys form,
// C0 control characters and plain text.
#pragma once

#include "fmt/buffer_writer.h"
#include "input/key_encoder_options.h"
#include "input/key_event.h"

namespace tvt::input {

void encodeLegacy(const KeyEncoderOptions& options, const KeyEvent& event, fmt::BufferWriter& w);

}  // namespace tvt::input
