#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace backup {

// The newest archive layout this build writes and reads.
inline constexpr std::uint32_t MANIFEST_FORMAT = 1;

// manifest.json, the first entry of every backup.
struct Manifest {
  std::uint32_t format = MANIFEST_FORMAT;
  std::string app_version;
  bool has_secrets = false;
  // The entries after manifest.json, in archive order.
  std::vector<std::string> files;
};

// Pretty JSON, two-space indentation, keys in the order above, no line end
// after the closing brace.
std::string manifest_json(const Manifest& manifest);

// An object with the four keys (others ignored) or an array of the four
// values in order. Fails with AppError::Other "invalid backup manifest: {}".
lib::Result<Manifest> parse_manifest(std::string_view text);

}  // namespace backup
