#pragma once

#include <cstdint>
#include <string>

namespace db {

// Only forward migrations exist: the schema is append-only.
enum class MigrationKind { Up };

// One database migration: its SQL text runs as one script, and the runner
// records the version with a checksum of that text.
struct SqlMigration {
  std::int64_t version;
  std::string description;
  std::string sql;
  MigrationKind kind = MigrationKind::Up;
};

}  // namespace db
