// Feeds arbitrary bytes to the config.toml reader as start-up hands it the
// file's text. A text that reads must write back (unless the writer refuses
// it) to a text that reads to the same settings, theme checks included.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/config_toml_reader.h"
#include "config/config_toml_writer.h"
#include "lib/unicode_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The file is read only when it is UTF-8.
  if (!lib::is_valid_utf8(text)) return 0;
  auto config = config::parse_config_toml(text, "config.toml");
  if (!config) return 0;
  config.value().theme.sanitize();
  auto written = config::write_config_toml(config.value());
  if (!written) return 0;
  auto again = config::parse_config_toml(written.value(), "config.toml");
  if (!again || !(again.value() == config.value())) __builtin_trap();
  return 0;
}
