/*
 * Lists the places a user can start browsing from: the root, the folders that open under the given
 * mount folders, and the home directory.
 */
#include "local_files/local_drives.h"

#include <dirent.h>

#include <cstdlib>
#include <memory>

#include "lib/base_dirs.h"
#include "lib/unicode_text.h"
#include "local_files/dir_handle.h"
#include "local_files/path_text.h"

namespace local_files {
namespace {

bool opens_as_directory(const std::string& path) {
  // realpath allocates its result with malloc when given no buffer, hence the deleter. It yields
  // null for a dangling link, which is then not listed.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved && DirHandle(::opendir(resolved.get())) != nullptr;
}

void add_mounts(const std::string& folder, std::vector<wire::LocalDrive>& drives) {
  DirHandle handle(::opendir(folder.c_str()));
  // A mount folder that is missing or unreadable adds nothing and is no error.
  if (!handle) return;
  while (const dirent* raw = ::readdir(handle.get())) {
    const std::string name = raw->d_name;
    if (name.starts_with('.')) continue;
    const std::string path = join_path(folder, name);
    // The check uses the raw bytes of the name; only the listed texts are converted to valid
    // UTF-8.
    if (opens_as_directory(path)) drives.push_back({lib::utf8_lossy(name), lib::utf8_lossy(path)});
  }
}

}  // namespace

std::vector<wire::LocalDrive> drives_under(const std::vector<std::string>& mount_folders) {
  std::vector<wire::LocalDrive> drives{{"/", "/"}};
  for (const auto& folder : mount_folders) add_mounts(folder, drives);
  return drives;
}

std::vector<wire::LocalDrive> local_drives() { return drives_under({"/mnt", "/media"}); }

lib::Result<std::string> local_home_dir() {
  auto home = lib::home_dir();
  if (!home) return lib::AppError::Other{"could not resolve home directory"};
  return home->string();
}

}  // namespace local_files
