#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "config/config.h"
#include "config/config_toml_reader.h"
#include "config/config_toml_writer.h"
#include "lib/atomic_write.h"
#include "lib/create_dirs.h"
#include "lib/data_dir.h"
#include "lib/unicode_text.h"

namespace config {
namespace {

lib::Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return lib::AppError::last_os_error("read " + path.string());
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      auto error = lib::AppError::last_os_error("read " + path.string());
      ::close(fd);
      return error;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!lib::is_valid_utf8(text)) {
    return lib::AppError::Io{std::make_error_code(std::errc::illegal_byte_sequence),
                             "read " + path.string() + " as UTF-8"};
  }
  return text;
}

lib::Result<Config> write_defaults(const std::filesystem::path& path) {
  if (!path.has_parent_path()) return lib::AppError::Config{"config path has no parent"};
  if (auto created = lib::create_dir_all(path.parent_path()); !created) return created.error();
  const Config defaults = Config::defaults();
  auto text = write_config_toml(defaults);
  if (!text) return lib::AppError::Config{"serialize default: " + lib::to_string(text.error())};
  if (auto written = lib::write_file_atomic(path, text.value()); !written) return written.error();
  return defaults;
}

}  // namespace

lib::Result<std::filesystem::path> config_path() {
  auto dir = lib::ensure_data_dir();
  if (!dir) return dir;
  return dir.value() / "config.toml";
}

lib::Result<Config> Config::load() {
  auto path = config_path();
  if (!path) return path.error();
  struct stat info {};
  if (::stat(path.value().c_str(), &info) != 0) return write_defaults(path.value());
  auto text = read_utf8_file(path.value());
  if (!text) return text.error();
  auto config = parse_config_toml(text.value(), path.value().string());
  if (!config) return config;
  config.value().theme.sanitize();
  return config;
}

lib::Result<void> Config::save(const Config& config) {
  auto path = config_path();
  if (!path) return path.error();
  if (path.value().has_parent_path()) {
    if (auto created = lib::create_dir_all(path.value().parent_path()); !created) return created;
  }
  auto text = write_config_toml(config);
  if (!text) return lib::AppError::Config{"serialize: " + lib::to_string(text.error())};
  return lib::write_file_atomic(path.value(), text.value());
}

}  // namespace config
