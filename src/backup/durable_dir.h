#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "lib/result.h"

namespace backup {

// Flushes a folder's entries (creations, renames, removals) to disk.
lib::Result<void> sync_dir(const std::filesystem::path& dir);

// Writes `text` to `path` through a flushed temporary file renamed over it.
lib::Result<void> write_durably(const std::filesystem::path& path, std::string_view text, mode_t mode = 0666);

// Removes `path` (a file, or nothing) and flushes its folder; true when it
// is gone afterwards.
bool remove_durably(const std::filesystem::path& path);

}  // namespace backup
