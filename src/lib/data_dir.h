#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "lib/result.h"

namespace lib {

// The database URL: "sqlite:" followed by the path of tolmo.db.
struct DbUrl {
  std::string text;
};

// The data directory TOLMO_DATA_DIR names, trimmed of white space; none when
// it is unset, empty or not UTF-8 and the default directory applies.
std::optional<std::filesystem::path> data_dir_override();

// The data directory, resolved afresh on every call: TOLMO_DATA_DIR trimmed of
// white space when that is not empty, else the XDG configuration base
// directory joined with "Tolmo". Creates nothing.
Result<std::filesystem::path> data_dir();

// data_dir, created with all missing parents; the folder itself, when made
// here, is its owner's alone (0700), as it holds host and user names.
Result<std::filesystem::path> ensure_data_dir();

// The URL of tolmo.db in the data directory; does not create the directory.
Result<DbUrl> db_url();

}  // namespace lib
