#include "backup/file_bytes.h"

#include <sys/stat.h>

#include "lib/bounded_file.h"

namespace backup {
namespace {

// No archive this app writes or reads is larger: its entries are zip32.
constexpr std::size_t kWholeFileLimit = 0xffffffffu;

}  // namespace

bool has_metadata(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

lib::Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path) {
  return lib::read_bounded_file<std::vector<std::uint8_t>>(path, kWholeFileLimit, lib::Links::Follow);
}

std::optional<std::vector<std::uint8_t>> read_small_file(const std::filesystem::path& path, std::size_t limit) {
  auto bytes = lib::read_bounded_file<std::vector<std::uint8_t>>(path, limit, lib::Links::Refuse);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

}  // namespace backup
