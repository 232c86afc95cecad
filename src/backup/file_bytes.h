#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "lib/result.h"

namespace backup {

// True when the file's metadata can be read (a symbolic link is followed).
bool has_metadata(const std::filesystem::path& path);

// The whole content of a file; failures are AppError::Io naming the path.
lib::Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path);

// At most `limit` bytes of the file, for small files that must stay small;
// none when it cannot be read or is longer.
std::optional<std::vector<std::uint8_t>> read_small_file(const std::filesystem::path& path, std::size_t limit);

}  // namespace backup
