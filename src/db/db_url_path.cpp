#include "db/db_url_path.h"

#include <string>

#include "db/sqlite_error.h"

namespace db {

lib::Result<std::filesystem::path> db_url_path(std::string_view url) {
  constexpr std::string_view scheme = "sqlite:";
  if (!url.starts_with(scheme) || url.size() == scheme.size()) {
    return database_error("\"" + std::string(url) + "\" is not a database URL of the form sqlite:{path}");
  }
  return std::filesystem::path(url.substr(scheme.size()));
}

}  // namespace db
