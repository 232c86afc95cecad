#pragma once

#include <filesystem>

#include "lib/result.h"

namespace lib {

// Creates `dir` and every missing parent (mode 0777 before the umask).
// An existing directory is success; a failure is AppError::Io naming `dir`.
Result<void> create_dir_all(const std::filesystem::path& dir);

}  // namespace lib
