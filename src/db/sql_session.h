#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/page_statement_limits.h"
#include "db/page_statement_policy.h"
#include "db/sql_migration.h"
#include "db/sqlite_handle.h"
#include "lib/result.h"

namespace db {

struct ExecuteResult {
  std::int64_t rows_affected;
  // Row id of the row the statement inserted; empty when it inserted none.
  std::optional<std::int64_t> last_insert_id;
};

// One open database as the page's SQL bridge uses it. Statements take
// positional parameters $1, $2, ... whose values come from a JSON array
// (null, booleans as 0/1, integers, reals, texts) and are always bound, never
// spliced into the text. Statements are held to PageStatementPolicy: one it
// refuses fails with "{what} is not allowed in statements from the page",
// and so do a value or a result beyond PageStatementLimits; a statement
// that runs past its time limit is stopped with "a statement from the page
// was stopped after {n} seconds".
// Safe to share between threads; calls run one at a time.
class SqlSession {
 public:
  // Opens (creating if needed) the file of a "sqlite:{path}" URL, applies
  // `migrations`, turns foreign-key enforcement off and installs the policy,
  // whose statements may run for `time_limit` each.
  static lib::Result<std::shared_ptr<SqlSession>> open(
      std::string_view db_url, std::span<const SqlMigration> migrations,
      std::chrono::seconds time_limit = PageStatementLimits::k_time_limit);

  lib::Result<ExecuteResult> execute(std::string_view query, const nlohmann::json& values);
  // The result rows as the JSON text of an array of objects keyed by column
  // name, in column order; blobs come back as arrays of byte values. The
  // result limit holds for that text, and the time limit for writing it too.
  lib::Result<std::string> select(std::string_view query, const nlohmann::json& values);
  // Reads every table once, so that the first statements find the pages in
  // memory instead of on disk. Held to the same time limit as a statement.
  lib::Result<void> read_tables();

  const std::filesystem::path& path() const { return path_; }

 private:
  SqlSession(std::filesystem::path path, SqliteHandle handle, std::chrono::seconds time_limit)
      : path_(std::move(path)), limits_(time_limit), handle_(std::move(handle)) {}

  lib::Result<SqliteStatement> prepare_bound(std::string_view query, const nlohmann::json& values);
  // One step, with the policy told that the statement runs.
  lib::Result<StepResult> run_step(SqliteStatement& statement);
  // The policy's refusal in place of SQLite's bare "not authorized".
  lib::AppError refusal_or(lib::AppError error);

  const std::filesystem::path path_;
  std::mutex mutex_;
  PageStatementPolicy policy_;  // before handle_: outlives the connection that calls it
  PageStatementLimits limits_;  // likewise
  SqliteHandle handle_;
};

}  // namespace db
