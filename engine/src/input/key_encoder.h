// Turns a key event into the bytes a program expects: the kitty encoding
// once the program has pushed kitty keyboard flags, the legacy one before.
#pragma once

#include "fmt/buffer_writer.h"
#include "input/key_encoder_options.h"
#include "input/key_event.h"

namespace tvt::input {

void encodeKey(const KeyEncoderOptions& options, const KeyEvent& event, fmt::BufferWriter& w);

}  // namespace tvt::input
