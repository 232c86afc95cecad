#pragma once

#include <filesystem>

#include "lib/result.h"

namespace lib {

// Creates `dir` and every missing parent (mode 0777 before the umask).
// An existing directory is success; a failure is AppError::Io naming `dir`.
Result<void> create_dir_all(const std::filesystem::path& dir);

// create_dir_all, except that `dir` itself, when it is made here, gets mode
// 0700: only its owner may list or enter it. An existing `dir` keeps its mode.
Result<void> create_private_dir_all(const std::filesystem::path& dir);

}  // namespace lib
