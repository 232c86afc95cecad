#pragma once

#include <cstdint>
#include <string_view>

#include "wire/decode/key_event_wire.h"
#include "tab/tab_engine.h"
#include "tab/writer_queue.h"

namespace tab {

// The TvtKey numbered after the UI Events code name (exact spelling), 0
// for every name outside the table.
std::int32_t key_from_code(std::string_view code);

// The key event fields the encoder receives for one page key event.
KeyEventFields key_event_fields(const wire::KeyEventWire& event);

// Encodes a key under the terminal's current keyboard modes; empty bytes
// when the encoder produced none.
VtResult<Bytes> encode_key(TabEngine& engine, const wire::KeyEventWire& event);

}  // namespace tab
