#include "db/db_url_path.h"

#include <string>

#include "db/sqlite_error.h"

namespace db {

lib::Result<std::filesystem::path> db_url_path(std::string_view url) {
  constexpr std::string_view scheme = "sqlite:";
  if (!url.starts_with(scheme) || url.size() == scheme.size()) {
    // Appended rather than `"\"" + std::string(url)`, which GCC 12 at -O3
    // takes for an overlapping copy (-Wrestrict).
    std::string message;
    message += '"';
    message += url;
    message += "\" is not a database URL of the form sqlite:{path}";
    return database_error(message);
  }
  return std::filesystem::path(url.substr(scheme.size()));
}

}  // namespace db
