#pragma once

#include <filesystem>

#include "lib/result.h"

namespace lib {

// Makes sure that nobody but the user can change the data folder between
// runs (replace tolmo.db or the vault). A folder of the user's own that
// others may write to is tightened to mode 0700, with the log line "[data]
// {dir} was open to others (mode {octal}); tightened to 0700". A folder of
// another user is refused with AppError::Config "data folder {dir} belongs
// to user {uid}, not to this user ({uid}); it is not used". A missing
// folder is success: it is made private when created.
Result<void> secure_data_dir(const std::filesystem::path& dir);

}  // namespace lib
