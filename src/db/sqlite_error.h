#pragma once

#include <string_view>

#include "lib/app_error.h"

struct sqlite3;

namespace db {

// "database error: {what}: {SQLite's message for the connection's last failure}".
lib::AppError sqlite_error(sqlite3* db, std::string_view what);

// "database error: {what}" for failures found by this layer itself.
lib::AppError database_error(std::string_view what);

}  // namespace db
