/*
 * Brings the data folder's layout up to date by running the steps newer than its recorded version,
 * in the order given. The folder is created first if needed, and the first step that fails ends
 * the run.
 */
#include "lib/data_migration.h"

#include <string>

#include "lib/data_dir.h"
#include "lib/data_version.h"
#include "lib/diagnostic_log.h"

namespace lib {

Result<void> apply_data_migrations(std::span<const DataMigrationStep> steps) {
  auto dir = ensure_data_dir();
  if (!dir) return dir.error();
  auto current = read_data_version(dir.value());
  if (!current) {
    // Not knowing which steps have run, it runs none and still reports success, so the caller
    // carries on.
    log_line("[data] cannot read data_version: " + to_string(current.error()) + "; layout steps not run");
    return {};
  }
  for (const auto& step : steps) {
    // With version 2 recorded, steps 1 and 2 are skipped and 3 and 4 run. current is not updated
    // in the loop, so steps must be listed in ascending order.
    if (step.version <= current.value()) continue;
    log_line("[data] applying v" + std::to_string(step.version) + " " + std::string(step.description));
    if (auto ran = step.run(dir.value()); !ran) return ran;
    // Recorded after each step, so if step 4 fails, 3 stays recorded and the next run resumes at
    // 4. A step may therefore run again after a partial attempt and must tolerate that.
    if (auto recorded = write_data_version(dir.value(), step.version); !recorded) return recorded;
  }
  return {};
}

}  // namespace lib
