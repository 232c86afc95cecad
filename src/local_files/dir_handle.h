// An open directory stream that closes with its owner.
#pragma once

#include <dirent.h>

#include <memory>

namespace local_files {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

}  // namespace local_files
