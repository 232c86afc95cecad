/*
 * Writes a page's console message as one log line. Level and message pass through escape_controls,
 * which first makes the text valid UTF-8 and then copies it byte by byte, replacing control
 * characters.
 */
#include "commands/log_commands.h"

#include <cstdio>

#include "commands/command_handlers.h"
#include "commands/command_params.h"
#include "lib/diagnostic_log.h"
#include "lib/unicode_text.h"
#include "text/unicode_case.h"

namespace commands {
namespace {

std::string hex_escape(const char* format, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

std::string escape_controls(std::string_view text) {
  const std::string valid = lib::utf8_lossy(text);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const auto byte = static_cast<unsigned char>(valid[i]);
    // C1 controls are U+0080..U+009F, encoded as 0xC2 0x80..0x9F.
    if (byte == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) <= 0x9F) {
      out += hex_escape("\\u%04x", static_cast<unsigned char>(valid[++i]));
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += hex_escape("\\x%02x", byte);
    } else {
      // Bytes from 0x80 up land here too, so other multi-byte characters pass unchanged.
      out += static_cast<char>(byte);
    }
  }
  return out;
}

void frontend_log(std::string_view window, std::string_view level, std::string_view message) {
  // Upper-casing comes before escaping; the other way round, "\n" would become "\N".
  lib::log_line("[fe:" + std::string(window) + "] [" + escape_controls(text::to_upper_full(level)) + "] " +
                escape_controls(message));
}

Reply handle_frontend_log(const CommandCall& call) {
  return with_params(
      call,
      [](const std::string& window, const std::string& level, const std::string& message) {
        frontend_log(window, level, message);
        return make_reply(lib::Result<void>());
      },
      Window{}, Arg<std::string>{"level"}, Arg<std::string>{"message"});
}

}  // namespace commands
