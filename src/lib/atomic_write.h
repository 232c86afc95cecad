#pragma once

#include <filesystem>
#include <string_view>

#include "lib/data_file.h"
#include "lib/result.h"

namespace lib {

// Who may read a file written by write_file_atomic.
enum class FileAccess {
  // A new file gets mode 0666 before the umask; an existing one keeps its bits.
  AsBefore,
  // A new file gets 0600 and an existing one loses its group and other bits.
  OwnerOnly,
};

// Replaces the data-folder file at `path` with `contents` through a
// temporary file, so the file holds either its old or its new text, never a
// part. Its permission bits follow `access`. What may stand at the name is
// data_file_target's rule: with DataFileLinks::ToOwnRegularFile a link keeps
// pointing at the (replaced) file it names; nothing else is ever written
// through a link, and no device, FIFO, socket or other user's file is
// replaced.
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view contents,
                               FileAccess access = FileAccess::AsBefore,
                               DataFileLinks links = DataFileLinks::Refuse);

}  // namespace lib
