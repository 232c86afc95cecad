/*
 * Decides whether a staged backup is complete enough to replace live data, going from cheap name
 * lookups to the check of the database itself.
 */
#include "backup/staging_check.h"

#include <string_view>

#include "backup/backup_files.h"
#include "backup/database_check.h"
#include "lib/debug_quote.h"

namespace backup {
namespace {

// A listed name is the backup author's text.
constexpr std::size_t kShownEntryNameBytes = 100;

}  // namespace

lib::Result<void> check_staging(const Manifest& manifest, const std::set<std::string>& staged,
                                const std::filesystem::path& staging) {
  for (const std::string& name : manifest.files) {
    if (staged.contains(name)) continue;
    return lib::AppError::Other{"backup is incomplete: its manifest lists " +
                                lib::debug_quote(std::string_view(name).substr(0, kShownEntryNameBytes)) +
                                " but the archive does not hold it"};
  }
  // Needed besides the loop, because a manifest may leave the database out of its list: an empty
  // `files` passes the loop unhindered.
  if (!staged.contains(std::string(DATABASE_NAME))) {
    return lib::AppError::Other{"backup holds no database (tolmo.db); restoring it would erase every host"};
  }
  return check_backup_database(staging / DATABASE_NAME);
}

}  // namespace backup
