/*
 * Owns a compiled statement and moves values into and out of it. Binding by name looks up the
 * 1-based index and goes on through bind_at to bind_value. The caller then steps, reading the
 * 0-based columns after each Row, until Done. Failed binds and steps take their message from the
 * connection the statement belongs to.
 */
#include "db/sqlite_statement.h"

#include <sqlite3.h>

#include "db/sqlite_error.h"

namespace db {
namespace {

// Merges several lambdas into one callable, so that std::visit picks the one matching the type
// held in a BindValue. The deduction guide below lets the lambda types be inferred.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

int bind_value(sqlite3_stmt* stmt, int index, const BindValue& value) {
  return std::visit(Overloaded{
                        [&](std::nullptr_t) { return sqlite3_bind_null(stmt, index); },
                        [&](std::int64_t v) { return sqlite3_bind_int64(stmt, index, v); },
                        [&](double v) { return sqlite3_bind_double(stmt, index, v); },
                        [&](std::string_view v) {
                          // SQLITE_TRANSIENT makes SQLite copy the text during the call, and the
                          // explicit size means that no terminating zero is needed.
                          return sqlite3_bind_text64(stmt, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                        },
                        [&](std::span<const unsigned char> v) {
                          // A span with a null data pointer, such as a default-constructed one,
                          // binds NULL and not an empty blob.
                          return sqlite3_bind_blob64(stmt, index, v.data(), v.size(), SQLITE_TRANSIENT);
                        },
                    },
                    value);
}

}  // namespace

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  // Without this check, self-assignment would finalize the statement it is meant to keep. The
  // source is nulled below because its destructor finalizes too, and finalizing null does nothing.
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = other.stmt_;
    other.stmt_ = nullptr;
  }
  return *this;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

lib::Result<void> SqliteStatement::bind(const std::string& name, const BindValue& value) {
  int index = parameter_index(name);
  if (index == 0) {
    return database_error("statement has no parameter " + name);
  }
  return bind_at(index, value);
}

lib::Result<void> SqliteStatement::bind_at(int index, const BindValue& value) {
  if (bind_value(stmt_, index, value) != SQLITE_OK) {
    // An index out of range also ends here; it has no name, so the error says "bind ?".
    return sqlite_error(sqlite3_db_handle(stmt_), "bind " + parameter_name(index));
  }
  return {};
}

int SqliteStatement::parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }

int SqliteStatement::parameter_index(const std::string& name) const {
  return sqlite3_bind_parameter_index(stmt_, name.c_str());
}

std::string SqliteStatement::parameter_name(int index) const {
  const char* name = sqlite3_bind_parameter_name(stmt_, index);
  return name != nullptr ? name : "?";
}

lib::Result<StepResult> SqliteStatement::step() {
  switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW: return StepResult::Row;
    case SQLITE_DONE: return StepResult::Done;
    default: return sqlite_error(sqlite3_db_handle(stmt_), "run statement");
  }
}

int SqliteStatement::column_count() const { return sqlite3_column_count(stmt_); }

std::string SqliteStatement::column_name(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name != nullptr ? name : "";
}

int SqliteStatement::column_type(int column) const { return sqlite3_column_type(stmt_, column); }

std::int64_t SqliteStatement::column_int64(int column) const { return sqlite3_column_int64(stmt_, column); }

double SqliteStatement::column_double(int column) const { return sqlite3_column_double(stmt_, column); }

std::size_t SqliteStatement::column_bytes(int column) const {
  // The type is checked first because sqlite3_column_bytes converts numbers to text: the integer
  // 1234 would count as 4 bytes.
  const int type = sqlite3_column_type(stmt_, column);
  if (type != SQLITE_TEXT && type != SQLITE_BLOB) return 0;
  return static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
}

std::string SqliteStatement::column_text(int column) const {
  // The text is fetched before its size because this call may convert the value, and the size must
  // be that of the converted text.
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : "";
}

// The span points into SQLite's memory and ends with the next step or the statement's
// finalization. NULL and a zero-length blob both give an empty span.
std::span<const unsigned char> SqliteStatement::column_blob(int column) const {
  const void* blob = sqlite3_column_blob(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  if (blob == nullptr) {
    return {};
  }
  return {static_cast<const unsigned char*>(blob), static_cast<std::size_t>(size)};
}

}  // namespace db
