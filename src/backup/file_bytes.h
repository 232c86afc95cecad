#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "lib/result.h"

namespace backup {

// True when the file's metadata can be read (a symbolic link is followed).
bool has_metadata(const std::filesystem::path& path);

// The whole content of a regular file (a link is followed; a FIFO or a
// device is refused without waiting), up to 4 GiB; failures are
// AppError::Io naming the path.
lib::Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path);

// At most `limit` bytes of a regular file that is no link, for the small
// files of a staging folder; none when it cannot be read or is longer.
std::optional<std::vector<std::uint8_t>> read_small_file(const std::filesystem::path& path, std::size_t limit);

}  // namespace backup
