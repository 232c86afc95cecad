#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "lib/result.h"

namespace backup {

// The bytes of a consistent copy of the SQLite database at `path`, taken
// with SQLite's online backup into a private in-memory database: every
// transaction committed before the copy starts is in it, whether it still
// sits in the write-ahead log or not, even while other connections read or
// write. (A file copy after a checkpoint misses the log's pages whenever a
// reader keeps the checkpoint from finishing.) Failures are the database
// layer's errors.
lib::Result<std::vector<std::uint8_t>> copy_database(const std::filesystem::path& path);

}  // namespace backup
