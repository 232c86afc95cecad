#include <sys/stat.h>

#include <string>

#include "config/config.h"
#include "config/config_toml_reader.h"
#include "config/config_toml_writer.h"
#include "lib/atomic_write.h"
#include "lib/bounded_file.h"
#include "lib/create_dirs.h"
#include "lib/data_file.h"
#include "lib/data_dir.h"
#include "lib/unicode_text.h"

namespace config {
namespace {

// Far above any real configuration; a larger file is no configuration.
constexpr std::size_t kConfigFileLimit = std::size_t{1} << 20;

// The file may be kept with the user's other dotfiles, so a link to a
// regular file of the user's own is followed; anything else at the name (a
// FIFO, /dev/zero, another user's file) is a broken file, not one to wait
// for, fill memory with or write over.
constexpr lib::DataFileLinks kConfigLinks = lib::DataFileLinks::ToOwnRegularFile;

lib::Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  auto target = lib::data_file_target(path, kConfigLinks, "read");
  if (!target) return target.error();
  auto text = lib::read_bounded_file(target.value(), kConfigFileLimit, lib::Links::Refuse);
  if (!text) return text.error();
  if (!lib::is_valid_utf8(text.value())) {
    return lib::AppError::Io{std::make_error_code(std::errc::illegal_byte_sequence),
                             "read " + path.string() + " as UTF-8"};
  }
  return text;
}

lib::Result<Config> write_defaults(const std::filesystem::path& path) {
  if (!path.has_parent_path()) return lib::AppError::Config{"config path has no parent"};
  if (auto created = lib::create_private_dir_all(path.parent_path()); !created) return created.error();
  const Config defaults = Config::defaults();
  auto text = write_config_toml(defaults);
  if (!text) return lib::AppError::Config{"serialize default: " + lib::to_string(text.error())};
  if (auto written = lib::write_file_atomic(path, text.value(), lib::FileAccess::OwnerOnly, kConfigLinks); !written) {
    return written.error();
  }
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
  // A link to nothing is not "no file": the defaults would be written
  // wherever it points.
  if (::lstat(path.value().c_str(), &info) != 0) return write_defaults(path.value());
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
    if (auto created = lib::create_private_dir_all(path.value().parent_path()); !created) return created;
  }
  auto text = write_config_toml(config);
  if (!text) return lib::AppError::Config{"serialize: " + lib::to_string(text.error())};
  return lib::write_file_atomic(path.value(), text.value(), lib::FileAccess::OwnerOnly, kConfigLinks);
}

}  // namespace config
