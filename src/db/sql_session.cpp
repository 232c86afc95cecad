#include "db/sql_session.h"

#include "db/db_url_path.h"
#include "db/migration_runner.h"
#include "db/positional_binding.h"
#include "db/result_text.h"
#include "lib/owner_only_file.h"

#include <string>
#include <vector>

namespace db {
namespace {

// A table name as an SQL identifier: in double quotes, each quote doubled.
std::string quoted_name(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + '"';
}

}  // namespace

lib::Result<std::shared_ptr<SqlSession>> SqlSession::open(std::string_view db_url,
                                                          std::span<const SqlMigration> migrations,
                                                          std::chrono::seconds time_limit) {
  auto path = db_url_path(db_url);
  if (!path) {
    return path.error();
  }
  // One open at a time in this process: switching a new file to WAL fails at
  // once, without waiting, while another connection is setting it up.
  static std::mutex opening;
  std::lock_guard lock(opening);
  // Host and user names live there; its journal files take the same mode.
  if (auto restricted = lib::make_owner_only_file(path.value()); !restricted) {
    return restricted.error();
  }
  auto handle = SqliteHandle::open(path.value(), OpenMode::CreateIfMissing);
  if (!handle) {
    return handle.error();
  }
  // The page performs cascades itself (a deleted group moves its children up,
  // a deleted key unlinks its hosts), so its connection runs unenforced.
  if (auto enforced = handle.value().set_foreign_keys(false); !enforced) {
    return enforced.error();
  }
  if (auto migrated = apply_migrations(handle.value(), migrations); !migrated) {
    return migrated.error();
  }
  std::shared_ptr<SqlSession> session(new SqlSession(std::move(path.value()), std::move(handle.value()), time_limit));
  if (auto restricted = session->policy_.install(session->handle_); !restricted) {
    return restricted.error();
  }
  session->limits_.install(session->handle_);
  return session;
}

lib::Result<SqliteStatement> SqlSession::prepare_bound(std::string_view query, const nlohmann::json& values) {
  policy_.take_refusal();  // a refusal belongs to the statement it stopped
  auto statement = handle_.prepare(query);
  if (!statement) {
    return refusal_or(statement.error());
  }
  if (auto bound = bind_positional(statement.value(), values); !bound) {
    return refusal_or(bound.error());
  }
  return std::move(statement.value());
}

lib::Result<ExecuteResult> SqlSession::execute(std::string_view query, const nlohmann::json& values) {
  std::lock_guard lock(mutex_);
  limits_.start();
  auto statement = prepare_bound(query, values);
  if (!statement) {
    return statement.error();
  }
  // Zero marks "nothing inserted", since the connection otherwise keeps the
  // row id of an earlier insert.
  handle_.set_last_insert_rowid(0);
  std::int64_t total_before = handle_.total_changes();
  for (;;) {
    auto step = run_step(statement.value());
    if (!step) {
      return step.error();
    }
    if (step.value() == StepResult::Done) {
      break;
    }
  }
  // The per-statement count is only set by INSERT, UPDATE and DELETE; for any
  // other statement it still holds an earlier statement's count.
  std::int64_t rows_affected = handle_.total_changes() != total_before ? handle_.changes() : 0;
  std::int64_t rowid = handle_.last_insert_rowid();
  return ExecuteResult{rows_affected, rowid != 0 ? std::optional(rowid) : std::nullopt};
}

lib::Result<std::string> SqlSession::select(std::string_view query, const nlohmann::json& values) {
  std::lock_guard lock(mutex_);
  limits_.start();
  auto statement = prepare_bound(query, values);
  if (!statement) {
    return statement.error();
  }
  ResultText rows(PageStatementLimits::k_result_limit);
  for (;;) {
    auto step = run_step(statement.value());
    if (!step) {
      return step.error();
    }
    if (step.value() == StepResult::Done) {
      return rows.take();
    }
    if (!rows.add_row(statement.value())) {
      return lib::AppError::Other{PageStatementLimits::result_too_large()};
    }
    // Writing the rows counts against the statement's time as running it does.
    if (limits_.expired()) {
      return lib::AppError::Other{limits_.stopped()};
    }
  }
}

lib::Result<void> SqlSession::read_tables() {
  std::lock_guard lock(mutex_);
  limits_.start();
  std::vector<std::string> tables;
  {
    auto names = handle_.prepare("SELECT name FROM sqlite_schema WHERE type = 'table'");
    if (!names) return names.error();
    for (;;) {
      auto step = names.value().step();
      if (!step) return refusal_or(step.error());
      if (step.value() == StepResult::Done) break;
      tables.push_back(names.value().column_text(0));
    }
  }
  for (const std::string& table : tables) {
    // NOT INDEXED: counted from the table's own pages, which later reads need, not a smaller index.
    auto count = handle_.prepare("SELECT count(*) FROM " + quoted_name(table) + " NOT INDEXED");
    if (!count) return count.error();
    if (auto step = count.value().step(); !step) return refusal_or(step.error());
  }
  return {};
}

lib::Result<StepResult> SqlSession::run_step(SqliteStatement& statement) {
  policy_.set_running(true);
  auto step = statement.step();
  policy_.set_running(false);
  if (!step) {
    return refusal_or(step.error());
  }
  return step;
}

lib::AppError SqlSession::refusal_or(lib::AppError error) {
  if (auto refused = policy_.take_refusal()) {
    return lib::AppError::Other{*refused + " is not allowed in statements from the page"};
  }
  if (std::string breach = limits_.breach(handle_.last_error_code()); !breach.empty()) {
    return lib::AppError::Other{std::move(breach)};
  }
  return error;
}

}  // namespace db
