// Checks on the paths a transmission names. Output from the program (maybe
// a remote one) chooses them, and temporary files are deleted after reading,
// so every check works on whole path components.
#pragma once

#include <string_view>

namespace tvt::kitty {

// Kernel and device trees are never read; shared memory under /dev/shm/ is.
bool isForbiddenPath(std::string_view path);

// True when path lies below dir (dir without trailing slashes, non-empty).
bool isBelowDirectory(std::string_view path, std::string_view dir);

// Below /tmp, /dev/shm or the temporary directory from TMPDIR or TMP. A
// temporary directory that is empty or the root accepts nothing.
bool isInTemporaryDirectory(std::string_view path);

// The file's own name (not a directory above it) carries the marker.
bool hasTemporaryFileMarker(std::string_view path);

}  // namespace tvt::kitty
