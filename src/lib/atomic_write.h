#pragma once

#include <filesystem>
#include <string_view>

#include "lib/result.h"

namespace lib {

// Who may read a file written by write_file_atomic.
enum class FileAccess {
  // A new file gets mode 0666 before the umask; an existing one keeps its bits.
  AsBefore,
  // A new file gets 0600 and an existing one loses its group and other bits.
  OwnerOnly,
};

// Replaces the file at `path` with `contents` through a temporary file, so the
// file holds either its old or its new text, never a part. Its permission
// bits follow `access`; a symbolic link keeps pointing at the (replaced) file
// it names.
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view contents,
                               FileAccess access = FileAccess::AsBefore);

}  // namespace lib
