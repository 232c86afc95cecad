#pragma once

#include <nlohmann/json.hpp>

#include "db/sqlite_statement.h"

namespace db {

// The statement's current row as an object keyed by column name, in column
// order: integers, reals, texts and null as themselves, blobs as arrays of
// byte values.
nlohmann::ordered_json json_row(const SqliteStatement& statement);

}  // namespace db
