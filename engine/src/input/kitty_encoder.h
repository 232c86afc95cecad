// The kitty keyboard protocol encoding, used while a program has pushed
// kitty keyboard flags.
#pragma once

#include "fmt/buffer_writer.h"
#include "input/key_encoder_options.h"
#include "input/key_event.h"

namespace tvt::input {

void encodeKitty(const KeyEncoderOptions& options, const KeyEvent& event, fmt::BufferWriter& w);

}  // namespace tvt::input
