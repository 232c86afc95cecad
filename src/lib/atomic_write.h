#pragma once

#include <filesystem>
#include <string_view>

#include "lib/result.h"

namespace lib {

// Replaces the file at `path` with `contents` through a temporary file, so the
// file holds either its old or its new text, never a part. A new file gets
// mode 0666 before the umask; an existing file keeps its permission bits, and
// a symbolic link keeps pointing at the (replaced) file it names.
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view contents);

}  // namespace lib
