#pragma once

#include <string>
#include <vector>

#include "wire/replies/local_listing.h"
#include "lib/result.h"

namespace local_files {

// The root, then each readable folder directly under /mnt and /media.
std::vector<wire::LocalDrive> local_drives();

// The root, then each readable, not hidden folder directly under each of
// `mount_folders`, in the order the folders yield them.
std::vector<wire::LocalDrive> drives_under(const std::vector<std::string>& mount_folders);

// The user's home directory, or "could not resolve home directory".
lib::Result<std::string> local_home_dir();

}  // namespace local_files
