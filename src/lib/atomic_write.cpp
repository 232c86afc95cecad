/*
 * Replaces a file by resolving its real target, settling the permission bits, filling a temporary
 * file beside the target and committing it. A failure at any step returns early, so commit is
 * reached only with the contents fully written and the mode set.
 */
#include "lib/atomic_write.h"

#include <sys/stat.h>

#include "lib/data_file.h"
#include "lib/temp_file.h"

namespace lib {

Result<void> write_file_atomic(const std::filesystem::path& link_or_file, std::string_view contents,
                               FileAccess access, DataFileLinks links) {
  auto resolved = data_file_target(link_or_file, links, "write");
  if (!resolved) return resolved.error();
  const std::filesystem::path& path = resolved.value();
  struct stat existing {};
  const bool replacing = ::stat(path.c_str(), &existing) == 0;
  const bool owner_only = access == FileAccess::OwnerOnly;
  // An existing 0644 file stays 0644 with AsBefore and becomes 0600 with OwnerOnly, because the
  // mask below clears the group and other bits.
  mode_t mode = replacing ? (existing.st_mode & 07777) : (owner_only ? 0600 : 0666);
  if (owner_only) mode &= 07700;
  auto temp = TempFile::create_beside(path, mode);
  if (!temp) return temp.error();
  // Creation applied the umask; an existing file's bits are kept exactly.
  if (replacing && ::fchmod(temp.value().fd(), mode) != 0) {
    return AppError::last_os_error("set permissions of temporary file for " + path.string());
  }
  if (auto written = temp.value().write_all(contents.data(), contents.size()); !written) return written;
  return temp.value().commit();
}

}  // namespace lib
