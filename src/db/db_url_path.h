#pragma once

#include <filesystem>
#include <string_view>

#include "lib/result.h"

namespace db {

// The database file of a "sqlite:{path}" URL.
lib::Result<std::filesystem::path> db_url_path(std::string_view url);

}  // namespace db
