/*
 * Turns the current row of a stepped statement into JSON and estimates its size, without advancing
 * the statement.
 */
#include "db/json_row.h"

#include <sqlite3.h>

#include <algorithm>

namespace db {
namespace {

nlohmann::ordered_json column_value(const SqliteStatement& statement, int column) {
  switch (statement.column_type(column)) {
    case SQLITE_INTEGER: return statement.column_int64(column);
    case SQLITE_FLOAT: return statement.column_double(column);
    case SQLITE_TEXT: return statement.column_text(column);
    case SQLITE_BLOB: {
      auto bytes = statement.column_blob(column);
      // Bytes become plain numbers: 0x01 0xff gives [1,255].
      return nlohmann::ordered_json(std::vector<int>(bytes.begin(), bytes.end()));
    }
    default: return nullptr;
  }
}

}  // namespace

nlohmann::ordered_json json_row(const SqliteStatement& statement) {
  nlohmann::ordered_json row = nlohmann::ordered_json::object();
  for (int column = 0; column < statement.column_count(); ++column) {
    // If two columns share a name, the later value replaces the earlier one.
    row[statement.column_name(column)] = column_value(statement, column);
  }
  return row;
}

std::size_t row_bytes(const SqliteStatement& statement) {
  std::size_t bytes = 0;
  for (int column = 0; column < statement.column_count(); ++column) {
    // The floor of 8 also applies to short texts: 3 bytes count as 8, 20 bytes as 20.
    bytes += statement.column_name(column).size() + std::max<std::size_t>(statement.column_bytes(column), 8);
  }
  return bytes;
}

}  // namespace db
