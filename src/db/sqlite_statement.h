#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "lib/result.h"

struct sqlite3_stmt;

namespace db {

// A value bound to a statement parameter; views must outlive the next step.
using BindValue = std::variant<std::nullptr_t, std::int64_t, double, std::string_view, std::span<const unsigned char>>;

enum class StepResult { Row, Done };

// A prepared statement, finalized when it goes away.
class SqliteStatement {
 public:
  explicit SqliteStatement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  SqliteStatement(SqliteStatement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();

  // Binds by parameter name (":version", "$1"); a name the statement lacks is an error.
  lib::Result<void> bind(const std::string& name, const BindValue& value);
  // Binds by index (1-based), for callers that resolved the name themselves.
  lib::Result<void> bind_at(int index, const BindValue& value);
  int parameter_count() const;
  // The 1-based index of the named parameter, or 0 when the statement lacks it.
  int parameter_index(const std::string& name) const;
  // The parameter's name as written, or "?" for an anonymous one.
  std::string parameter_name(int index) const;

  lib::Result<StepResult> step();

  int column_count() const;
  std::string column_name(int column) const;
  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
  int column_type(int column) const;
  std::int64_t column_int64(int column) const;
  double column_double(int column) const;
  std::string column_text(int column) const;
  std::span<const unsigned char> column_blob(int column) const;
  // The size in bytes of a text or blob column (0 for other types).
  std::size_t column_bytes(int column) const;

 private:
  sqlite3_stmt* stmt_;
};

}  // namespace db
