#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "lib/result.h"

namespace lib {

// The layout version recorded in "data_version": decimal digits with an
// optional leading "+", white space around them ignored. Any other text is
// version 0.
std::uint32_t parse_data_version(std::string_view text);

// The recorded version; 0 when there is no marker. A marker that cannot be
// read (a symbolic link, not a regular file, not readable) is its read
// error, AppError::Io naming the path: running the layout steps again on a
// guess would write through whatever stands there.
Result<std::uint32_t> read_data_version(const std::filesystem::path& data_dir);

// Records `version` (no line end); a failure is AppError::Config
// "write data_version: {}".
Result<void> write_data_version(const std::filesystem::path& data_dir, std::uint32_t version);

}  // namespace lib
