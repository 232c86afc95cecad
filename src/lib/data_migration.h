#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "lib/result.h"
#include "lib/unify_data_folder.h"

namespace lib {

// One step of the on-disk layout; "data_version" records the last one run.
struct DataMigrationStep {
  std::uint32_t version;
  std::string_view description;
  Result<void> (*run)(const std::filesystem::path& data_dir);
};

// In ascending version order.
inline constexpr std::array<DataMigrationStep, 1> DATA_MIGRATIONS = {{
    {1, "unify on-disk data into a single Tolmo folder", &unify_data_folder},
}};

// Creates the data directory and runs every step newer than the recorded
// version, recording each one after it succeeds. A failing step stops the
// run with the marker unchanged, so it runs again at the next start. A
// marker that cannot be read is logged as "[data] cannot read data_version:
// {error}; layout steps not run" and nothing is run or written.
Result<void> apply_data_migrations(std::span<const DataMigrationStep> steps = DATA_MIGRATIONS);

}  // namespace lib
