#pragma once

#include <string>

#include "lib/result.h"

namespace local_files {

// Creates the one directory `path` (mode 0777 before the umask); parents
// are not created and an existing entry is an error.
lib::Result<void> local_mkdir(const std::string& path);

// The system's rename; an existing file at `to` is replaced.
lib::Result<void> local_rename(const std::string& from, const std::string& to);

// `is_dir`: the directory with everything below it, never following a
// symbolic link (a link at `path` is removed itself, with or without
// trailing slashes); otherwise the single file or link.
lib::Result<void> local_remove(const std::string& path, bool is_dir);

}  // namespace local_files
