/*
 * Reads one directory into a listing sorted for display. The requested path is resolved first, so
 * the listing reports the real location, and each entry is then examined relative to the open
 * directory. Names stay raw bytes for the system calls and become valid UTF-8 only in the reply.
 */
#include "local_files/local_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "lib/unicode_text.h"
#include "local_files/dir_handle.h"
#include "local_files/path_text.h"
#include "text/unicode_case.h"

namespace local_files {
namespace {

std::string canonical_or_unchanged(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  // A path that does not resolve is passed on as given, so that opendir fails on it and supplies
  // the error.
  return resolved ? std::string(resolved.get()) : path;
}

std::optional<std::int64_t> seconds_since_epoch(const statx_timestamp& at) {
  // Times before 1970 are reported as absent.
  if (at.tv_sec < 0) return std::nullopt;
  return at.tv_sec;
}

// Type, size and times of what the entry points to, links followed; the
// blank values stay when that cannot be read (a dangling link).
void fill_target(int dir_fd, const char* name, wire::LocalEntry& entry) {
  struct statx target {};
  // Flags of 0 make statx follow links, unlike the lookup that sets `is_symlink`.
  if (::statx(dir_fd, name, 0, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &target) != 0) return;
  entry.is_dir = S_ISDIR(target.stx_mode);
  entry.size = target.stx_size;
  // The mask tells which fields were really filled in; a file system may keep no creation time,
  // and the entry's value then stays blank.
  if (target.stx_mask & STATX_MTIME) entry.mtime = seconds_since_epoch(target.stx_mtime);
  if (target.stx_mask & STATX_BTIME) entry.created = seconds_since_epoch(target.stx_btime);
}

wire::LocalEntry read_entry(int dir_fd, const std::string& dir, const char* raw_name) {
  wire::LocalEntry entry;
  entry.name = lib::utf8_lossy(raw_name);
  entry.path = lib::utf8_lossy(join_path(dir, raw_name));
  struct stat own {};
  // Looks at the entry itself, so a link to a folder ends up with both `is_symlink` and `is_dir`
  // set. A failed lookup counts as no link.
  entry.is_symlink = ::fstatat(dir_fd, raw_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
  fill_target(dir_fd, raw_name, entry);
  return entry;
}

// Directories first; then lower-cased names byte by byte, equal names keeping
// the order the directory gave.
void sort_entries(std::vector<wire::LocalEntry>& entries) {
  // Each lower-cased key is computed once rather than at every comparison. The pointers lead into
  // `entries`, which must not grow or shrink until the entries have been moved out.
  std::vector<std::pair<std::string, wire::LocalEntry*>> keyed;
  keyed.reserve(entries.size());
  for (auto& entry : entries) keyed.emplace_back(text::to_lower_full(entry.name), &entry);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    // When just one of the two is a directory, it goes first whatever the names: a folder "zeta"
    // precedes a file "Alpha".
    if (a.second->is_dir != b.second->is_dir) return a.second->is_dir;
    return a.first < b.first;
  });
  std::vector<wire::LocalEntry> sorted;
  sorted.reserve(entries.size());
  for (auto& [key, entry] : keyed) sorted.push_back(std::move(*entry));
  entries = std::move(sorted);
}

}  // namespace

lib::Result<wire::LocalListing> list_local_dir(const std::string& path) {
  const std::string dir = canonical_or_unchanged(path);
  DirHandle handle(::opendir(dir.c_str()));
  if (!handle) return lib::AppError::last_os_error("open directory " + lib::utf8_lossy(dir));

  wire::LocalListing listing;
  // The descriptor still belongs to `handle` and is valid only as long as that lives; it must not
  // be closed separately.
  const int dir_fd = ::dirfd(handle.get());
  while (const dirent* raw = ::readdir(handle.get())) {
    const std::string_view name = raw->d_name;
    if (name == "." || name == "..") continue;
    listing.entries.push_back(read_entry(dir_fd, dir, raw->d_name));
  }
  sort_entries(listing.entries);
  listing.path = lib::utf8_lossy(dir);
  // Derived from the raw path, before any bytes are replaced. The field is left unset when there
  // is no parent.
  if (auto parent = parent_path(dir)) listing.parent = lib::utf8_lossy(*parent);
  return listing;
}

}  // namespace local_files
