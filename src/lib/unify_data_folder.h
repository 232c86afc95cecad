#pragma once

#include <filesystem>

#include "lib/result.h"

namespace lib {

// Layout step 1: moves config.toml, the database (with its -wal and -shm
// files), vault.key and tolmo.vault out of the two older per-application
// folders into `data_dir`, then removes the folders that are left empty.
// A file already present in `data_dir` wins and its legacy copy stays.
Result<void> unify_data_folder(const std::filesystem::path& data_dir);

}  // namespace lib
