/*
 * Joins text and line end first, then writes and flushes them together.
 */
#include "lib/diagnostic_log.h"

#include <cstdio>
#include <string>

namespace lib {

void log_line(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace lib
