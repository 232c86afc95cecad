/*
 * Builds a plain-text copy of a terminal's contents by creating a formatter for it, letting that
 * allocate the output and copying the bytes into a string. An engine failure at either step is
 * returned as an error.
 */
#include "screen_text.h"

#include <cstdint>
#include <memory>

namespace engine_demo {

vt::VtResult<std::string> screen_text(TvtTerminal* terminal) {
  TvtFormatterTerminalOptions options{};
  options.size = sizeof(options);
  options.emit = TVT_FORMATTER_FORMAT_PLAIN;
  options.trim = true;
  options.extra.size = sizeof(options.extra);
  options.extra.screen.size = sizeof(options.extra.screen);
  TvtFormatter* formatter = nullptr;
  if (const TvtResult code = tvt_formatter_terminal_new(nullptr, &formatter, terminal, options); code != TVT_SUCCESS) {
    return vt::error_from(code);
  }
  // Frees the formatter on both the error return and the normal one.
  const std::unique_ptr<TvtFormatter, void (*)(TvtFormatter*)> owned(formatter, &tvt_formatter_free);
  std::uint8_t* bytes = nullptr;
  std::size_t len = 0;
  if (const TvtResult code = tvt_formatter_format_alloc(formatter, nullptr, &bytes, &len); code != TVT_SUCCESS) {
    return vt::error_from(code);
  }
  // The length is passed explicitly and the bytes are copied, so the engine's buffer can be
  // released right after with the same null allocator and length.
  std::string text(reinterpret_cast<const char*>(bytes), len);
  tvt_free(nullptr, bytes, len);
  return text;
}

}  // namespace engine_demo
