/*
 * Copies a stored byte string to the sink in one pass and filters control characters out. At each
 * position the bytes are first tried as a multi-byte UTF-8 sequence, which is kept or dropped
 * whole; a byte that starts none is judged alone and moves the scan on by one. A failed write ends
 * the pass at once and leaves the bytes written before it in the sink.
 */
#include "formatter/program_string.h"

#include <string_view>

namespace tvt::formatter {

namespace {

bool isContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at the start of bytes (lead byte
// at or above 0xC2), or 0.
size_t sequenceLength(std::span<const uint8_t> bytes) {
  // Needs at least one byte; the caller's loop condition guarantees it.
  const uint8_t lead = bytes[0];
  size_t len = 0;
  uint8_t second_min = 0x80;
  uint8_t second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    // After E0 a lower second byte would be an overlong form, and after ED a higher one would
    // encode a surrogate.
    if (lead == 0xE0) second_min = 0xA0;
    if (lead == 0xED) second_max = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    if (lead == 0xF0) second_min = 0x90;
    if (lead == 0xF4) second_max = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < len || bytes[1] < second_min || bytes[1] > second_max) return 0;
  for (size_t i = 2; i < len; ++i) {
    if (!isContinuation(bytes[i])) return 0;
  }
  return len;
}

// U+0080 to U+009F: C2 80 to C2 9F.
bool isC1Sequence(std::span<const uint8_t> sequence) {
  return sequence.size() == 2 && sequence[0] == 0xC2 && sequence[1] <= 0x9F;
}

bool isControlByte(uint8_t byte) { return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F); }

}  // namespace

Expected<void, FormatError> writeProgramString(Sink& sink, std::span<const uint8_t> bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t byte = bytes[i];
    // For a truncated E2 9B at the end this gives 0: E2 is then written alone, and 9B is dropped
    // in the next round.
    const size_t len = byte >= 0xC2 ? sequenceLength(bytes.subspan(i)) : 0;
    if (len != 0) {
      const std::span<const uint8_t> sequence = bytes.subspan(i, len);
      if (!isC1Sequence(sequence)) {
        auto w = sink.write(std::string_view(reinterpret_cast<const char*>(sequence.data()), len));
        if (!w) return w;
      }
      i += len;
      continue;
    }
    if (!isControlByte(byte)) {
      if (auto w = sink.writeByte(byte); !w) return w;
    }
    ++i;
  }
  return {};
}

}  // namespace tvt::formatter
