#pragma once

#include <chrono>
#include <filesystem>

#include "lib/result.h"

namespace secure_store {

// tolmo.vault in the data directory, which is created when missing.
lib::Result<std::filesystem::path> snapshot_path();

// vault.key, the legacy key file, in the same directory.
lib::Result<std::filesystem::path> legacy_key_path();

// Where an unreadable snapshot is moved: beside it, named after it with
// ".broken-" and the whole seconds since the Unix epoch of `now` (0 before
// the epoch).
std::filesystem::path quarantine_path(const std::filesystem::path& snapshot, std::chrono::system_clock::time_point now);

}  // namespace secure_store
