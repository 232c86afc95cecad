/*
 * Keeps one unsigned number in a small marker file in the data directory, read with a size limit
 * and replaced atomically when written. Reading has three outcomes: a number, no file, which gives
 * 0, and a file that cannot be read, which gives the error. Content that does not parse also
 * counts as 0, so callers see it as a missing marker.
 */
#include "lib/data_version.h"

#include <charconv>
#include <string>

#include "lib/atomic_write.h"
#include "lib/bounded_file.h"
#include "lib/unicode_text.h"

namespace lib {
namespace {

constexpr const char* kMarkerName = "data_version";
// A version number with some white space; anything longer is no marker.
constexpr std::size_t kMarkerLimit = 4096;

}  // namespace

std::uint32_t parse_data_version(std::string_view text) {
  if (!is_valid_utf8(text)) return 0;
  std::string_view digits = trim_whitespace(text);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  // At most one sign is dropped: "++3" still begins with '+' here and gives 0.
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return 0;
  std::uint32_t version = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
  // Both checks are needed: "7x" parses as 7 but stops before the end, and 4294967296 does not fit
  // 32 bits.
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
  return version;
}

Result<std::uint32_t> read_data_version(const std::filesystem::path& data_dir) {
  // Read by its name only: a link would let the folder's marker be any file.
  auto text = read_bounded_file(data_dir / kMarkerName, kMarkerLimit, Links::Refuse);
  if (text) return parse_data_version(text.value());
  const auto* io = text.error().get_if<AppError::Io>();
  if (io != nullptr && io->code == std::errc::no_such_file_or_directory) return 0;
  return text.error();
}

Result<void> write_data_version(const std::filesystem::path& data_dir, std::uint32_t version) {
  auto written = write_file_atomic(data_dir / kMarkerName, std::to_string(version));
  if (!written) {
    const auto* io = written.error().get_if<AppError::Io>();
    return AppError::Config{"write data_version: " + (io ? io_message(*io) : to_string(written.error()))};
  }
  return {};
}

}  // namespace lib
