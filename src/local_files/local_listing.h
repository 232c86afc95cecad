#pragma once

#include <string>

#include "commands/replies/local_listing.h"
#include "lib/result.h"

namespace commands {

// The entries of one directory (links followed for type, size and times),
// directories first, then by lower-cased name.
lib::Result<LocalListing> list_local_dir(const std::string& path);

}  // namespace commands
