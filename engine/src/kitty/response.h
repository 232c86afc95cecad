// The answer to a graphics command, the rules for whether it reaches the
// program, and its wire encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tvt::kitty {

struct Response {
  std::string_view message;
  uint32_t image_id = 0;
  uint32_t image_number = 0;
  uint32_t placement_id = 0;
};

inline constexpr std::string_view kOk = "OK";

// Errors of loading, transmitting and querying an image.
enum class LoadError : uint8_t {
  InvalidData,
  UnsupportedMedium,
  TemporaryFileNotInTempDir,
  TemporaryFileNotNamedCorrectly,
  InternalError,
  DecompressionFailed,
  DimensionsRequired,
  DimensionsTooLarge,
  FilePathTooLong,
  UnsupportedFormat,
  UnsupportedDepth,
  OutOfMemory,
};

std::string_view messageFor(LoadError error);

// Logs a failure message whatever happens next, then tells whether the
// response is to be written for the given quiet level.
bool shouldSend(const Response& response, uint8_t quiet);

inline constexpr size_t kResponseCapacity = 1024;

// ESC _ G, the non-zero ids, ";", the message, ESC \. Returns the length
// written into out (a message that does not fit is cut at the capacity).
size_t encodeResponse(const Response& response, uint8_t (&out)[kResponseCapacity]);

}  // namespace tvt::kitty
