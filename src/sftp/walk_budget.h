#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace sftp {

// The longest remote path a walk builds from the names a server sends;
// deeper names fail the walk rather than grow paths without end.
inline constexpr std::size_t kMaxPathBytes = 4096;
// What one walk over a remote tree may hold of paths, in bytes...
inline constexpr std::size_t kMaxTreeBytes = 256 * 1024 * 1024;
// ...and in entries.
inline constexpr std::size_t kMaxTreeEntries = 1'000'000;

// The remote path of `name` in `dir`, or the error when it is longer than
// kMaxPathBytes.
lib::Result<std::string> bounded_child_path(std::string_view dir, std::string_view name);

struct WalkLimits {
  std::size_t max_entries = kMaxTreeEntries;
  std::size_t max_bytes = kMaxTreeBytes;
};

// Counts what a walk below `root` holds as it grows: each entry with the
// bytes of the paths kept for it. Past a limit the walk fails with a text
// that shows the root shortened.
class WalkBudget {
 public:
  explicit WalkBudget(std::string_view root, WalkLimits limits = {});

  // The remote path of `name` in `dir`, counted as one entry that keeps
  // `copies` paths of its length; an error when it is too long or the walk
  // holds too much.
  lib::Result<std::string> child(std::string_view dir, std::string_view name, std::size_t copies = 1);

 private:
  std::string root_;
  WalkLimits limits_;
  std::size_t entries_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace sftp
