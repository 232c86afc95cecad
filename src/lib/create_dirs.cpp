#include "lib/create_dirs.h"

namespace lib {

Result<void> create_dir_all(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return AppError::Io{ec, "create directory " + dir.string()};
  return {};
}

}  // namespace lib
