#pragma once

#include <filesystem>

namespace lib {

// Removes the temporary files that a writer of one of Tolmo's own data
// files (config.toml, tolmo.db, tolmo.vault, data_version, vault.key,
// import_pending) left in the data folder when it died before its rename,
// each logged as "[data] removed stale temporary {path}". Only such names
// are touched, and only when the process that made one is gone: a running
// Tolmo's write in progress, a file of another user and any other name stay.
void sweep_stale_temporaries(const std::filesystem::path& data_dir);

}  // namespace lib
