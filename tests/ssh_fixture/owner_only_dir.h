#pragma once

// A temporary folder on a path that only its owners can write to: no folder
// from it up to / is writable by group or others. Servers that check every
// folder above a user's authorized keys (tinysshd) refuse anything below
// /tmp, so such a folder cannot live where the source tree happens to be.

#include <filesystem>
#include <string>

namespace ssh_fixture {

// Makes "<base>/<stem>-XXXXXX" (mode 0700) under the first of
// $XDG_RUNTIME_DIR, $HOME and, for root, /run whose whole path is writable by
// its owners only; throws when none is.
std::filesystem::path make_owner_only_temp_dir(const std::string& stem);

}  // namespace ssh_fixture
