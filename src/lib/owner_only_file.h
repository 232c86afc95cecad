#pragma once

#include <filesystem>

#include "lib/result.h"

namespace lib {

// Makes `path` a file only its owner may read or write: created empty with
// mode 0600 when missing, otherwise its group and other bits are taken off.
// Failures are AppError::Io naming the path.
Result<void> make_owner_only_file(const std::filesystem::path& path);

}  // namespace lib
