/*
 * Turns the outcome of a graphics command into the bytes sent back to the program. messageFor()
 * supplies the text of a failure, shouldSend() decides whether a response goes out, and
 * encodeResponse() frames it as an escape sequence. The three share no state, and encodeResponse()
 * does not consult the quiet level itself.
 */
#include "kitty/response.h"

#include "fmt/buffer_writer.h"
#include "sys/log.h"

namespace tvt::kitty {

std::string_view messageFor(LoadError error) {
  switch (error) {
    case LoadError::InvalidData: return "EINVAL: invalid data";
    case LoadError::UnsupportedMedium: return "EINVAL: unsupported medium";
    case LoadError::TemporaryFileNotInTempDir: return "EINVAL: temporary file not in temp dir";
    case LoadError::TemporaryFileNotNamedCorrectly: return "EINVAL: temporary file not named correctly";
    case LoadError::InternalError: return "EINVAL: internal error";
    case LoadError::DecompressionFailed: return "EINVAL: decompression failed";
    case LoadError::DimensionsRequired: return "EINVAL: dimensions required";
    case LoadError::DimensionsTooLarge: return "EINVAL: dimensions too large";
    case LoadError::FilePathTooLong: return "EINVAL: file path too long";
    case LoadError::UnsupportedFormat: return "EINVAL: unsupported format";
    case LoadError::UnsupportedDepth: return "EINVAL: unsupported pixel depth";
    // Leaves the switch for the final return, which also covers a value outside the enumerators.
    case LoadError::OutOfMemory: break;
  }
  return "ENOMEM: out of memory";
}

bool shouldSend(const Response& response, uint8_t quiet) {
  bool ok = response.message == kOk;
  if (!ok) log::warn("kitty_gfx", "erroneous kitty graphics response: ", response.message);
  // Level 1 silences successes only; level 2 and above silences failures too.
  if (quiet >= 2 || (quiet == 1 && ok)) return false;
  // A placement id alone is not enough for a response to be sent.
  return response.image_id != 0 || response.image_number != 0;
}

size_t encodeResponse(const Response& response, uint8_t (&out)[kResponseCapacity]) {
  // Room for the terminator is kept back so a long message cannot drop it.
  fmt::BufferWriter writer(out, kResponseCapacity - 2);
  writer.write("\x1b_G");
  bool first = true;
  auto part = [&](std::string_view key, uint32_t value) {
    // Zero means unset and takes no comma either: image id 7, number 0 and placement 3 become
    // "i=7,p=3".
    if (value == 0) return;
    if (!first) writer.writeByte(',');
    first = false;
    writer.write(key);
    writer.writeDecimal(value);
  };
  part("i=", response.image_id);
  part("I=", response.image_number);
  part("p=", response.placement_id);
  writer.writeByte(';');
  writer.write(response.message);
  // After an overflow the terminator goes to indexes 1022 and 1023, the two bytes the writer was
  // never given.
  size_t len = writer.overflowed() ? kResponseCapacity - 2 : writer.required();
  out[len++] = 0x1b;
  out[len++] = '\\';
  return len;
}

}  // namespace tvt::kitty
