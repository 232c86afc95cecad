// Bytes a program stored (a hyperlink's id and URI, the working directory)
// written back into VT output. Replaying the output must not run sequences
// hidden in them, so control characters are dropped: C0 bytes, DEL, the C1
// controls U+0080 to U+009F in UTF-8 form, and raw bytes 0x80 to 0x9F that
// are not part of a well-formed UTF-8 sequence. Everything else, non-ASCII
// UTF-8 text included, is written as stored.
#pragma once

#include <cstdint>
#include <span>

#include "formatter/sink.h"

namespace tvt::formatter {

Expected<void, FormatError> writeProgramString(Sink& sink, std::span<const uint8_t> bytes);

}  // namespace tvt::formatter
