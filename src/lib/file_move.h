#pragma once

#include <filesystem>

#include "lib/result.h"

namespace lib {

// Moves `source` to `target` by renaming it. When the rename fails (for
// example across file systems) the content and permission bits are copied to
// a temporary file beside `target`, which is then renamed into place, and
// `source` is deleted; a failed delete is ignored. A copy that fails half-way
// never leaves a partial `target`. Errors are AppError::Io of the copy.
Result<void> move_file(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace lib
