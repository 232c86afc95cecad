#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The names a backup is made of, in the data directory and in the archive.
namespace backup {

// The data files, always in this order. The database's -wal and -shm are
// never archived: the database is copied whole (see database_copy.h).
inline constexpr std::array<std::string_view, 4> DATA_FILES = {"config.toml", "tolmo.db", "tolmo.vault",
                                                               "data_version"};

inline constexpr std::string_view MANIFEST_NAME = "manifest.json";
inline constexpr std::string_view BOOT_KEY_NAME = "boot-key.hex";
inline constexpr std::string_view DATABASE_NAME = "tolmo.db";
inline constexpr std::string_view VAULT_NAME = "tolmo.vault";
inline constexpr std::array<std::string_view, 2> DATABASE_SIDE_FILES = {"tolmo.db-wal", "tolmo.db-shm"};

// The staging folder and the marker that says it is complete.
inline constexpr std::string_view STAGING_DIR = "import_staging";
inline constexpr std::string_view PENDING_MARKER = "import_pending";

// The only entries an import extracts; matched exactly.
inline constexpr std::array<std::string_view, 6> ALLOWED_NAMES = {
    "manifest.json", "config.toml", "tolmo.db", "tolmo.vault", "data_version", "boot-key.hex"};

// The most an import takes of one entry: an archive without zip64 holds no
// more, and the small entries are a few bytes when genuine.
std::uint64_t entry_size_limit(std::string_view name);

bool is_allowed_name(std::string_view name);
bool is_data_file(std::string_view name);

}  // namespace backup
