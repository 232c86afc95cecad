#pragma once

#include <nlohmann/json.hpp>

#include "db/sqlite_statement.h"

namespace db {

// The statement's current row as an object keyed by column name, in column
// order: integers, reals, texts and null as themselves, blobs as arrays of
// byte values.
nlohmann::ordered_json json_row(const SqliteStatement& statement);

// What the current row weighs: its column names, the bytes of its texts and
// blobs, and 8 for every other value.
std::size_t row_bytes(const SqliteStatement& statement);

}  // namespace db
