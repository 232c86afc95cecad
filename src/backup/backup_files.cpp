/*
 * Exact, case-sensitive lookups in a backup's name tables, and the byte limit for each entry name.
 */
#include "backup/backup_files.h"

#include <algorithm>

namespace backup {

std::uint64_t entry_size_limit(std::string_view name) {
  if (name == MANIFEST_NAME) return std::uint64_t{1} << 20;
  if (name == BOOT_KEY_NAME || name == "data_version") return 1024;
  // Names without a smaller limit get the zip32 ceiling, 4 GiB minus one byte.
  return 0xffffffffu;
}

bool is_allowed_name(std::string_view name) {
  return std::find(ALLOWED_NAMES.begin(), ALLOWED_NAMES.end(), name) != ALLOWED_NAMES.end();
}

bool is_data_file(std::string_view name) {
  return std::find(DATA_FILES.begin(), DATA_FILES.end(), name) != DATA_FILES.end();
}

}  // namespace backup
