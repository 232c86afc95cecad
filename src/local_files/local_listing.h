#pragma once

#include <string>

#include "wire/replies/local_listing.h"
#include "lib/result.h"

namespace local_files {

// The entries of one directory (links followed for type, size and times),
// directories first, then by lower-cased name.
lib::Result<wire::LocalListing> list_local_dir(const std::string& path);

}  // namespace local_files
