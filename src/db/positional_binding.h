#pragma once

#include <nlohmann/json.hpp>

#include "db/sqlite_statement.h"
#include "lib/result.h"

namespace db {

// Binds element k-1 of the JSON array `values` to the parameter named "$k",
// so "$1" may appear several times and in any order. Values: null, booleans
// (as 0 and 1), integers, reals and texts. A parameter left without a value is
// an error rather than a silent NULL; values no parameter names are ignored.
lib::Result<void> bind_positional(SqliteStatement& statement, const nlohmann::json& values);

}  // namespace db
